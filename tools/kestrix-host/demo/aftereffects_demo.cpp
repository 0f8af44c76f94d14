/*
 * Measures how closely pictures that passed through DPX files match a generated chart. writeChart
 * saves the chart as a 16-bit RGBA PNG, and differences later reads it back, so the chart must be
 * written first. Each case is a path without its ending: the facts come from the header of its
 * .dpx file, and the largest sample differences from its .ae.png and .ps.png pictures. The results
 * go to standard output as a table and to a JSON file, and one failed case makes the exit code 1.
 */
#include "aftereffects_demo.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "dpx/reader.h"
#include "dpx/stream.h"
#include "hosts/common/png_file.h"
#include "picture.h"
#include "plugin_common/packing_names.h"

namespace kestrix::demo {

namespace {

constexpr uint32_t kChartWidth = 320;
constexpr uint32_t kChartHeight = 180;

// The largest difference between an image and the chart, samples taken to 16
// bits (an 8-bit sample v as v x 257); -1 when the image is missing or of
// another shape.
long largestDifference(const png::Image& chart, const std::string& path) {
    png::Image image;
    if (!png::read(path, image) || image.width != chart.width || image.height != chart.height ||
        image.channels != chart.channels)
        return -1;
    long largest = 0;
    for (size_t i = 0; i < chart.sampleCount(); ++i) {
        // The factor 257 takes 255 to 65535, so full scale meets full scale. The chart's own
        // samples are used as they are, which relies on the chart being a 16-bit PNG.
        const long v = image.bitDepth == 8 ? long(image.sample(i)) * 257 : long(image.sample(i));
        largest = std::max(largest, std::labs(v - long(chart.sample(i))));
    }
    return largest;
}

struct FileFacts {
    bool read = false;
    int bits = 0;
    int packing = 0;
    bool bigEndian = false;
    uint64_t bytes = 0;
};

// When the file cannot be opened or its header not loaded, `read` stays false and the numbers stay
// 0.
FileFacts factsOf(const std::string& path) {
    FileFacts facts;
    InStream stream;
    if (!stream.open(path.c_str())) return facts;
    dpx::Reader reader;
    reader.attachStream(&stream);
    if (reader.loadHeader()) {
        facts.read = true;
        facts.bits = reader.header.elements[0].bitDepth;
        facts.packing = reader.header.elements[0].packing;
        facts.bigEndian = reader.header.requiresByteSwap();
        facts.bytes = reader.header.fileSize;
    }
    // The reader holds a pointer to the stream, so it is detached before the stream is closed.
    reader.attachStream(nullptr);
    stream.close();
    return facts;
}

std::string differenceText(long d) { return d < 0 ? "missing" : std::to_string(d); }

}  // namespace

int writeChart(const std::string& path) {
    const std::vector<uint16_t> samples = picture(kChartWidth, kChartHeight, 4);
    std::string error;
    if (png::write(path, samples.data(), kChartWidth, kChartHeight, 4, 16, &error)) return 0;
    std::cerr << "kestrix-demo: " << error << "\n";
    return 1;
}

int differences(const std::string& chartPath, const std::string& tablePath, const std::vector<std::string>& cases) {
    png::Image chart;
    std::string error;
    if (!png::read(chartPath, chart, &error)) {
        std::cerr << "kestrix-demo: " << error << "\n";
        return 1;
    }
    std::printf("%-30s %4s %-13s %-13s %7s %14s %10s %6s %s\n", "case", "bits", "packing", "byte order", "bytes",
                "After Effects", "Photoshop", "bound", "result");
    nlohmann::ordered_json table = nlohmann::ordered_json::array();
    int failures = 0;
    for (const std::string& c : cases) {
        const FileFacts facts = factsOf(c + ".dpx");
        const long ae = largestDifference(chart, c + ".ae.png");
        const long ps = largestDifference(chart, c + ".ps.png");
        // Keeping the top bits loses less than one step of the depth; the hosts'
        // 16-bit range loses the lowest bit.
        const long bound = facts.bits >= 16 ? 1 : facts.bits > 0 ? 1L << (16 - facts.bits) : 0;
        // At 8 bits the bound is 1 << 8 = 256, at 10 bits 64, at 12 bits 16. The tests against 0
        // are needed because a missing picture gives -1, which would pass any bound.
        const bool ok = facts.read && ae >= 0 && ps >= 0 && ae <= bound && ps <= bound;
        failures += !ok;
        const std::string name = c.substr(c.find_last_of('/') + 1);
        // Filling to 32-bit words matters only to 10 and 12 bits, so 8 and 16 bits show a dash
        // instead of a name.
        const char* packing = facts.bits == 8 || facts.bits == 16 ? "-" : plugin::packingName(uint32_t(facts.packing));
        const char* order = facts.bigEndian ? "big-endian" : "little-endian";
        std::printf("%-30s %4d %-13s %-13s %7llu %14s %10s %6ld %s\n", name.c_str(), facts.bits, packing, order,
                    static_cast<unsigned long long>(facts.bytes), differenceText(ae).c_str(),
                    differenceText(ps).c_str(), bound, ok ? "ok" : "FAILED");
        table.push_back({{"case", name},
                         {"bits", facts.bits},
                         {"packing", facts.packing},
                         {"bigEndian", facts.bigEndian},
                         {"bytes", facts.bytes},
                         {"afterEffects", ae},
                         {"photoshop", ps},
                         {"bound", bound},
                         {"ok", ok}});
    }
    std::ofstream out(tablePath);
    out << table.dump(2) << "\n";
    // Closed before the test, so that a failed flush is noticed along with a failed open or write.
    out.close();
    if (!out) {
        std::cerr << "kestrix-demo: cannot write " << tablePath << "\n";
        return 1;
    }
    // Decided only after the table is saved, so the results of failed cases can still be read
    // there.
    return failures ? 1 : 0;
}

}  // namespace kestrix::demo
