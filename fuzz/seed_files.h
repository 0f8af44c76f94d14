// Small DPX files for the fuzz targets' seed corpora, written with the tests'
// DPX fixture, and copies of them cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/dpx_fixture.h"

namespace kestrix::fuzz {

struct Seed {
    const char* name;
    uint32_t width, height;
    uint8_t descriptor, bitDepth;
    uint16_t packing;
    bool bigEndian;
};

// The seed as a file at `path`: samples that differ from one to the next,
// `edit` (may be empty) changing header fields before the header is written.
bool writeSeed(const Seed& seed, const std::string& path, const kestrix::test::fixture::HeaderEdit& edit = {});

// The first `keep` bytes of the file at `from` (all of it when shorter) as the file `to`.
bool writeCut(const std::string& from, const std::string& to, size_t keep);

// The size of the file at `path`; 0 when it cannot be read.
size_t fileSize(const std::string& path);

}  // namespace kestrix::fuzz
