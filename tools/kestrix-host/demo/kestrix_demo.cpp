// kestrix-demo: the samples of `make demo`, written with the DPX library's
// writer, and the summary table of the opens that follow.
//
//   kestrix-demo samples DIR      writes the sample DPX files into DIR
//   kestrix-demo summary JSON...  prints one line per kestrix-host report
//   kestrix-demo chart PNG        writes the demo chart, the picture the exporters render
//   kestrix-demo differences CHART JSON CASE...
//                                 the table of the chart's round trips (aftereffects_demo.h)
//   kestrix-demo premiere-summary EXPORT.json IMPORT.json...
//                                 the Premiere Pro export and its frames imported (premiere_demo.h)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dpx/code_lists.h"
#include "dpx/stream.h"
#include "dpx/writer.h"
#include "hosts/common/png_file.h"
#include "premiere_demo.h"
#include "sdk/photoshop/pi_image_modes.h"

#include "aftereffects_demo.h"
#include "picture.h"

namespace {

// One row per demo file. writeSample() turns a row into a DPX file, and summary() finds `what`
// again by comparing `fileName` with the last path component of the file a report names, so
// renaming a sample here changes both.
struct Sample {
    const char* fileName;
    const char* what;
    uint32_t width, height;
    uint8_t descriptor;  // 50 RGB, 51 RGBA, 6 luma
    uint8_t bitDepth;
    uint16_t packing;    // 0 packed, 1 filled method A
    bool bigEndian;
};

// The widths are odd, so a row need not fill whole 32-bit words: 161 pixels of 8-bit RGB take 483
// bytes.
const Sample kSamples[] = {
    {"rgb8.dpx", "8-bit RGB", 161, 97, 50, 8, 1, false},
    {"rgb10-filled-a-be.dpx", "10-bit RGB, filled A, big-endian", 193, 113, 50, 10, 1, true},
    {"rgba12-packed.dpx", "12-bit RGBA, packed", 129, 81, 51, 12, 0, false},
    {"luma16.dpx", "16-bit luma", 151, 67, 6, 16, 0, false},
};

// The header fields, the size and the element are set before writeHeader(), which puts them into
// the file ahead of the samples. The && chain stops at the first step that fails, and the stream
// is closed either way.
bool writeSample(const std::string& dir, const Sample& s) {
    const std::string path = dir + "/" + s.fileName;
    OutStream out;
    if (!out.open(path.c_str())) return false;
    dpx::Writer writer;
    writer.setOutStream(&out);
    writer.setFileInformation(s.fileName, nullptr, "kestrix-demo", "Kestrix demo <samples> & friends",
                              "(c) Kestrix", 0xFFFFFFFF, s.bigEndian);
    writer.setImageSize(s.width, s.height);
    writer.header.frameRate = 24.0f;
    writer.header.setTimeCodeText("01:00:00:00");
    const int components = dpx::descriptorComponentCount(s.descriptor);
    // The highest code value of the bit depth: 10 bits give 1024 - 1 = 1023, 16 bits give 65535.
    // It is passed below as the code that stands for 1.0.
    const uint32_t top = (uint32_t(1) << s.bitDepth) - 1;
    writer.defineElement(0, s.descriptor, s.bitDepth, 2, 2, s.packing, 0, 0, 0, 0.0f, top, 1.0f, 0, 0);
    // These are 16-bit samples whatever the file's depth, hence SampleType::UInt16 in the write
    // below. Bringing them to the element's depth is left to the writer.
    const std::vector<uint16_t> samples = kestrix::demo::picture(s.width, s.height, components);
    const bool ok = writer.writeHeader() && writer.writeElement(0, samples.data(), dpx::SampleType::UInt16) &&
                    writer.finish();
    out.close();
    return ok;
}

// Stops at the first sample that cannot be written; the files written before it stay in the
// folder.
int samples(const std::string& dir) {
    for (const Sample& s : kSamples) {
        if (!writeSample(dir, s)) {
            std::cerr << "kestrix-demo: cannot write " << dir << "/" << s.fileName << "\n";
            return 1;
        }
    }
    return 0;
}

// Takes the first two numbers of each entry: [[0,32],[32,64]] becomes "0-32 32-64". An empty or
// null list gives an empty text.
std::string bandsText(const nlohmann::json& bands) {
    std::string text;
    for (const auto& b : bands) {
        if (!text.empty()) text += " ";
        text += std::to_string(b[0].get<int>()) + "-" + std::to_string(b[1].get<int>());
    }
    return text;
}

// The document modes a DPX file opens in.
const char* modeName(int imageMode) {
    // A report without an image mode is passed in as -1 and ends in the default, like a mode not
    // listed here.
    switch (imageMode) {
    case plugInModeGrayScale: return "Grayscale";
    case plugInModeRGBColor: return "RGB";
    case plugInModeGray16: return "Gray16";
    case plugInModeRGB48: return "RGB48";
    default: return "-";
    }
}

// A report that cannot be read gets a short row and counts as a failure, and the loop goes on, so
// one bad report does not hide the others. The result is 1 as soon as one row failed.
int summary(const std::vector<std::string>& files) {
    std::printf("%-28s %-34s %11s %-9s %5s %6s %5s %-20s %6s %s\n", "document", "sample", "size", "mode", "depth",
                "planes", "alpha", "bands", "xmp", "result");
    int failures = 0;
    for (const std::string& file : files) {
        std::ifstream in(file);
        nlohmann::json j;
        // A missing file lands in the catch as well, because parsing a stream without data throws.
        try {
            in >> j;
        } catch (const std::exception&) {
            std::printf("%-28s (no report)\n", file.c_str());
            ++failures;
            continue;
        }
        // Rows are named after their reports; the sample is the file opened.
        std::string name = file.substr(file.find_last_of('/') + 1);
        // The size test keeps a file named just ".json" from ending up with an empty name;
        // "rgb8.json" becomes "rgb8".
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
        std::string opened = j.value("file", file);
        // Without a slash find_last_of() returns npos, and npos + 1 wraps to 0, so the whole name
        // is kept.
        opened = opened.substr(opened.find_last_of('/') + 1);
        std::string what;
        for (const Sample& s : kSamples)
            if (opened == s.fileName) what = s.what;
        const std::string size = std::to_string(j.value("width", 0)) + "x" + std::to_string(j.value("height", 0));
        const bool ok = j.value("opened", false);
        failures += !ok;
        // `j` is not const, so operator[] adds a missing key as null, and a report without the key
        // shows "-" just like one with a null length.
        const std::string xmp = j["xmpLength"].is_null() ? "-" : std::to_string(j["xmpLength"].get<size_t>());
        std::printf("%-28s %-34s %11s %-9s %5d %6d %5s %-20s %6s %s\n", name.c_str(), what.c_str(), size.c_str(),
                    modeName(j.value("imageMode", -1)), j.value("depth", 0), j.value("planes", 0), j.value("transparencyPlane", 0) ? "yes" : "no",
                    bandsText(j["bands"]).c_str(), xmp.c_str(), ok ? "opened" : "FAILED");
    }
    return failures ? 1 : 0;
}

}  // namespace

// Each command is matched together with its argument count: differences needs a chart, a table and
// at least one case, hence 5. Anything else prints the usage and returns 2, which keeps a wrong
// call apart from the 1 of a command that failed.
int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "samples" && argc == 3) return samples(argv[2]);
    if (command == "summary" && argc >= 3) return summary(std::vector<std::string>(argv + 2, argv + argc));
    if (command == "chart" && argc == 3) return kestrix::demo::writeChart(argv[2]);
    if (command == "differences" && argc >= 5)
        return kestrix::demo::differences(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    if (command == "premiere-summary" && argc >= 3)
        return kestrix::demo::premiereSummary(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    std::cerr << "usage: kestrix-demo samples DIR | kestrix-demo summary REPORT.json... | kestrix-demo chart PNG |\n"
                 "       kestrix-demo differences CHART.png TABLE.json CASE... |\n"
                 "       kestrix-demo premiere-summary EXPORT.json IMPORT.json...\n";
    return 2;
}
