// The 64-byte options record every in-spec and out-spec carries in a memory
// handle. Stored and flattened byte for byte.
#pragma once

#include <cstdint>

namespace kestrix::aftereffects {

struct DpxOptionsRecord {
    uint8_t marker;     // always 1
    uint8_t bitDepth;   // output: 8, 10, 12 or 16; input: element 0's bit depth
    uint8_t packing;    // 0 packed, 1 filled method A, 2 filled method B (input: low byte of element 0's)
    uint8_t bigEndian;  // 0 little-endian, non-zero big-endian
    uint8_t reserved[60];  // zero
};
static_assert(sizeof(DpxOptionsRecord) == 64, "the options record is 64 bytes");

constexpr uint64_t kOptionsRecordSize = sizeof(DpxOptionsRecord);

// Descriptions of the module's memory handles.
inline constexpr const char kInputOptionsWhat[] = "Input Options";
inline constexpr const char kOutputOptionsWhat[] = "Output Options";
inline constexpr const char kFlatOptionsWhat[] = "Flat Options";
inline constexpr const char kRoundOptionsWhat[] = "Round Options";
inline constexpr const char kDpxBufferWhat[] = "DPX Buffer";

// An input record before its file is read, or rebuilt from a flat copy of the wrong size.
constexpr DpxOptionsRecord inputPlaceholders() { return {1, 111, 3, 0, {}}; }
// A new output: 10-bit packed little-endian.
constexpr DpxOptionsRecord outputDefaults() { return {1, 10, 0, 0, {}}; }

// Whether frames can be written with this output record: 8, 10, 12 or 16
// bits, and for 10 and 12 bits a packing of 0, 1 or 2.
bool writableOutput(const DpxOptionsRecord& record);

}  // namespace kestrix::aftereffects
