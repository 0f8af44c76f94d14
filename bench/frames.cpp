/*
 * Makes the DPX files the benchmarks read, each on its first request. framePath looks a layout and
 * orientation up in a static map and, on a miss, has writeFrame build the samples line by line,
 * put a header before them and save the file. Later requests get the same path, and the files are
 * removed when the map's owner is destroyed at exit.
 */
#include "frames.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dpx/header_record.h"

namespace kestrix::bench {

namespace {

// A smooth pattern with some noise, at the frame's depth.
uint32_t sampleAt(uint32_t x, uint32_t y, int c, int depth) {
    // The multiplied term adds noise of 0 to 15, and the mask wraps the sum to 16 bits. For x 1, y
    // 0, c 1 the sum is 16 + 9000 + 9 = 9025, which at depth 10 becomes 9025 >> 6 = 141.
    const uint32_t v = (x * 16 + y * 8 + static_cast<uint32_t>(c) * 9000 + ((x * 2654435761u) >> 28)) & 0xFFFF;
    return v >> (16 - depth);
}

std::vector<uint8_t> lineBytes(const FrameFormat& f, uint32_t y) {
    const uint32_t n = kFrameWidth * 3;
    std::vector<uint32_t> s(n);
    for (uint32_t i = 0; i < n; ++i) s[i] = sampleAt(i / 3, y, static_cast<int>(i % 3), f.depth);
    std::vector<uint8_t> out;
    auto put = [&](uint64_t v, int bytes) {
        // Emits the highest byte first for big-endian files and the lowest first otherwise.
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * (f.bigEndian ? bytes - 1 - i : i))));
    };
    if (f.depth == 16) {
        for (uint32_t v : s) put(v, 2);
    } else if (f.packing == 1) {
        // Three 10-bit samples fill bits 31 to 2 and the low two bits stay zero. n is a multiple
        // of 3, so i + 2 stays in range.
        for (uint32_t i = 0; i < n; i += 3) put((s[i] << 22) | (s[i + 1] << 12) | (s[i + 2] << 2), 4);
    } else {
        uint64_t acc = 0;
        int have = 0;
        // Samples run on across 32-bit words, lowest bits first. At 10 bits the fourth sample
        // brings have to 40: one word goes out and 8 bits of that sample stay for the next.
        for (uint32_t v : s) {
            acc |= static_cast<uint64_t>(v) << have;
            have += f.depth;
            if (have >= 32) {
                put(acc & 0xFFFFFFFFu, 4);
                acc >>= 32;
                have -= 32;
            }
        }
        // A partly filled last word is padded with zeros, so every line starts on a new word.
        if (have > 0) put(acc & 0xFFFFFFFFu, 4);
    }
    return out;
}

std::string writeFrame(FrameLayout layout, uint16_t orientation) {
    const FrameFormat f = frameFormat(layout);
    const char* tmp = std::getenv("TMPDIR");
    // Process id, layout and orientation in the name keep running benchmarks and cached variants
    // apart.
    std::string path = std::string(tmp ? tmp : "/tmp") + "/kestrix-bench-" + std::to_string(getpid()) + "-" +
                       frameName(layout) + "-o" + std::to_string(orientation) + ".dpx";
    std::vector<uint8_t> data;
    for (uint32_t y = 0; y < kFrameHeight; ++y) {
        const auto line = lineBytes(f, y);
        data.insert(data.end(), line.begin(), line.end());
    }
    dpx::HeaderRecord h;
    h.imageOffset = 2048;
    h.fileSize = static_cast<uint32_t>(2048 + data.size());
    h.imageOrientation = orientation;
    h.numberOfElements = 1;
    // Width and height are those of the stored lines, whatever the orientation.
    h.pixelsPerLine = kFrameWidth;
    h.linesPerElement = kFrameHeight;
    h.elements[0].dataSign = 0;
    h.elements[0].descriptor = 50;
    h.elements[0].bitDepth = f.depth;
    h.elements[0].packing = f.packing;
    h.elements[0].encoding = 0;
    h.elements[0].dataOffset = 2048;
    h.elements[0].endOfLinePadding = 0;
    h.elements[0].endOfImagePadding = 0;
    // Comes after every field is set, since a field assigned after the conversion would keep the
    // native order.
    if (f.bigEndian) {
        h.magic = dpx::kMagicSwapped;
        h.convertByteOrder();
    }
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) std::abort();
    std::fwrite(&h, 1, sizeof h, fp);
    std::fwrite(data.data(), 1, data.size(), fp);
    std::fclose(fp);
    return path;
}

struct Frames {
    std::map<std::pair<FrameLayout, uint16_t>, std::string> paths;
    ~Frames() {
        for (auto& [layout, path] : paths) std::remove(path.c_str());
    }
};

}  // namespace

FrameFormat frameFormat(FrameLayout layout) {
    switch (layout) {
    case FrameLayout::Filled10ABig: return {10, 1, true};
    // Packing 0 selects the continuous bit stream in lineBytes, except at depth 16, which is
    // tested first.
    case FrameLayout::Packed10: return {10, 0, false};
    case FrameLayout::Packed12: return {12, 0, false};
    case FrameLayout::Big16: return {16, 0, true};
    default: return {16, 0, false};
    }
}

const char* frameName(FrameLayout layout) {
    switch (layout) {
    case FrameLayout::Filled10ABig: return "10bit-filledA-be";
    case FrameLayout::Packed10: return "10bit-packed";
    case FrameLayout::Packed12: return "12bit-packed";
    case FrameLayout::Big16: return "16bit-be";
    default: return "16bit-le";
    }
}

const std::string& framePath(FrameLayout layout, uint16_t orientation) {
    static Frames frames;
    const auto key = std::make_pair(layout, orientation);
    auto it = frames.paths.find(key);
    // Map entries do not move on insertion, so references returned earlier stay valid.
    if (it == frames.paths.end()) it = frames.paths.emplace(key, writeFrame(layout, orientation)).first;
    return it->second;
}

}  // namespace kestrix::bench
