// A whole input file's bytes, read once: mapped from the page cache where the
// system allows it (no copy, no fresh pages to fill), read into an unfilled
// buffer of its own otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kestrix::dpx_cli {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();

    // False, with `error` set, when the file cannot be opened or read.
    bool open(const std::string& path, std::string& error);
    const uint8_t* data() const { return data_; }
    uint64_t size() const { return size_; }

    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

private:
    void release();

    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    bool mapped_ = false;
    std::unique_ptr<uint8_t[]> read_;  // the bytes when the file could not be mapped
};

}  // namespace kestrix::dpx_cli
