// A file an export target's host wrote, read back through the library: its
// header, element 0's samples at the element's own precision (decoded as
// UInt16, then shifted down to the bit depth), and its size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dpx/reader.h"
#include "dpx/stream.h"

namespace kestrix::fuzz {

struct WrittenFile {
    bool ok = false;
    dpx::HeaderRecord header;
    std::vector<uint32_t> samples;
    uint64_t bytes = 0;
    std::string why;  // when not ok
};

inline WrittenFile readBack(const std::string& path) {
    WrittenFile w;
    InStream in;
    if (!in.open(path.c_str())) {
        w.why = "no file";
        return w;
    }
    dpx::Reader reader;
    reader.attachStream(&in);
    if (reader.loadHeader()) {
        w.header = reader.header;
        const uint64_t n = uint64_t(w.header.imageWidth()) * w.header.imageHeight() * w.header.componentCount(0);
        if (n <= (uint64_t(1) << 20)) {
            std::vector<uint16_t> samples(n);
            if (reader.decodeImage(samples.data(), dpx::SampleType::UInt16, w.header.elements[0].descriptor)) {
                const int bits = w.header.elements[0].bitDepth;
                for (uint16_t v : samples) w.samples.push_back(uint32_t(v) >> (16 - bits));
                w.ok = true;
            } else {
                w.why = dpx::readErrorText(reader.lastError());
            }
        } else {
            w.why = "larger than any frame written here";
        }
    } else {
        w.why = std::string("header: ") + dpx::readErrorText(reader.lastError());
    }
    reader.attachStream(nullptr);
    in.close();
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        w.bytes = uint64_t(std::ftell(f));
        std::fclose(f);
    }
    return w;
}

}  // namespace kestrix::fuzz
