// The document as files a person can look at.
#include <fstream>

#include "hosts/common/png_file.h"
#include "hosts/photoshop/photoshop_host.h"
#include "plugin_common/host_range.h"

namespace kestrix::host::photoshop {

bool writeDocumentPng(const Document& document, const std::string& path, std::string& error) {
    const int colour = colourPlanesOf(document.depth, document.imageMode);
    // One plane beyond the colour is allowed as alpha: RGB takes 3 or 4 planes, grey 1 or 2.
    if (colour == 0 || document.planes < colour || document.planes > colour + 1) {
        error = "a document of " + std::to_string(document.planes) + " planes in mode " +
                std::to_string(document.imageMode) + " has no PNG form";
        return false;
    }
    kestrix::png::Image image;
    // The sample count must match exactly, because the loop below indexes the image and the
    // document with the same i.
    if (!image.reset(static_cast<uint32_t>(document.width), static_cast<uint32_t>(document.height),
                     document.planes, document.depth == 16 ? 16 : 8) ||
        document.samples.size() != image.sampleCount()) {
        error = "the document does not fit a PNG image";
        return false;
    }
    // 16-bit samples run 0..32768 in a document, so they go through fromHost16 on the way to the
    // PNG; 8-bit samples are copied unchanged.
    for (size_t i = 0; i < image.sampleCount(); ++i)
        image.setSample(i, document.depth == 16 ? kestrix::plugin::fromHost16(document.samples[i]) : document.samples[i]);
    return kestrix::png::write(path, image, &error);
}

bool writeDocumentXmp(const Document& document, const std::string& path, std::string& error) {
    if (!document.hasXmp) {
        error = "the document has no XMP property";
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(document.xmp.data()), static_cast<std::streamsize>(document.xmp.size()));
    // Closing before the test flushes buffered bytes, so a failed open, write or flush shows in
    // the same check.
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace kestrix::host::photoshop
