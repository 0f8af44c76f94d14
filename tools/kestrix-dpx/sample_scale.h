// Floating-point samples beside integer images. The library keeps integers'
// values in floating point (an 8-bit 255 reads 255.0, a 10-bit 1023 as its
// 16-bit widening 65535.0); kestrix-dpx by default puts floats on the 0-1
// scale instead: a b-bit integer v is the float v / (2^b - 1), and a float x
// is the integer x * (2^b - 1) rounded to the nearest, held to 0..2^b - 1
// (NaN 0). `--scale raw` keeps the library's scale.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dpx/sample_type.h"

namespace kestrix::dpx_cli {

bool isFloat(dpx::SampleType type);

// Adds --scale unit|raw to a subcommand. `scale` stays empty when the option
// is not given (unit), so that a command can refuse it where nothing is scaled.
void addScaleOption(CLI::App& command, std::string& scale);
inline bool rawScale(const std::string& scale) { return scale == "raw"; }

// The message refusing --scale where both `sides` hold integers, or both floats.
std::string scaleDoesNotApply(const std::string& sides, bool floats);

// n integer samples of `from` (UInt8, UInt16 or UInt32) whose top `bits` bits
// hold the value (a b-bit sample as the reader widens it, or a PNG's own), as
// floats of `to` (Float32 or Float64) on the 0-1 scale.
void integersToUnit(const void* in, dpx::SampleType from, int bits, void* out, dpx::SampleType to, size_t n);

// n floats of `from` on the 0-1 scale as `bits`-bit integers, stored in the
// top bits of the samples of `to` (UInt8, UInt16 or UInt32).
void unitToIntegers(const void* in, dpx::SampleType from, void* out, dpx::SampleType to, int bits, size_t n);

// A DPX reference code value (lowData, highData) of a `from`-bit element as
// the same level at `to` bits, rounded and held to 0..2^to - 1. The undefined
// value stays undefined, and so does any code when either depth is floating
// point (32 or 64) while the two differ: its value has no integer scale there.
uint32_t scaleCodeValue(uint32_t code, int from, int to);

}  // namespace kestrix::dpx_cli
