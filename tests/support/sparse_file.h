// Files of gigabytes that take next to no room: their size is set without
// writing, and only a few bytes at chosen positions are stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrix::test {

// Creates (or truncates) `path` as a file of `size` bytes, all of them a hole.
// False, with the file removed, when the filesystem refuses that size or would
// take room for it.
bool makeSparseFile(const std::string& path, uint64_t size);

// Stores `bytes` at `position` of an existing file; false when not all of them
// could be written.
bool putBytesAt(const std::string& path, uint64_t position, const std::vector<uint8_t>& bytes);

// `count` bytes of `path` from `position`; fewer at the end of the file.
std::vector<uint8_t> bytesAt(const std::string& path, uint64_t position, size_t count);

// Size of `path` in bytes, and the room it takes on disk; false when it cannot be asked.
bool fileSizes(const std::string& path, uint64_t& size, uint64_t& room);

// Room a sparse file of gigabytes may take before it counts as written out.
constexpr uint64_t kSparseRoomLimit = 64u << 20;

}  // namespace kestrix::test
