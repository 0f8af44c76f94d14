/*
 * Decodes a PNG into tightly packed 8- or 16-bit samples. readPng opens the file, checks its
 * signature and owns the row table and message; decodePng sets up libpng's conversions, then reads
 * the image. libpng errors go through onPngError, which stores the text and jumps back into
 * decodePng, so the conversions must be chosen before png_read_update_info and the sizes taken
 * after it.
 */
#include "png_read.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kestrix_dpx {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

void onPngError(png_structp png, png_const_charp message) {
    std::string* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message;
    // libpng requires that an error handler does not return; this jumps to the setjmp in
    // decodePng.
    png_longjmp(png, 1);
}

// Warnings are dropped and decoding goes on; being given a handler also keeps libpng from printing
// them.
void onPngWarning(png_structp, png_const_charp) {}

// Everything that must survive a longjmp lives outside this function's frame.
bool decodePng(FILE* file, PngImage& image, std::vector<png_bytep>& rows, std::string& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    // Reached again on a libpng error, with `error` already set by onPngError. `image` may be
    // partly filled by then.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Scales to the full range as it widens: a 1-bit 1 becomes 255.
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS_to_alpha(png);
        } else {
            png_set_strip_alpha(png);  // a transparent colour key is not an alpha channel
        }
    }
    if (png_get_bit_depth(png, info) == 16) {
        // On a little-endian machine the low byte of 1 comes first in memory. PNG stores the high
        // byte first, so only there do the bytes need swapping.
        const uint16_t probe = 1;
        uint8_t first;
        std::memcpy(&first, &probe, 1);
        if (first == 1) png_set_swap(png);  // machine order on a little-endian machine
    }
    png_set_interlace_handling(png);
    // From here on the getters describe the converted rows: a 4-bit palette image with
    // transparency now reports 4 channels of 8 bits.
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (channels == 2) {
        error = "grey with alpha is not supported";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.channels = channels;
    image.bitDepth = depth;
    const size_t rowBytes = png_get_rowbytes(png, info);
    // Makes sure the rows are tight, as users of `samples` find a row by width, channels and depth
    // alone.
    if (rowBytes != size_t(image.width) * channels * (depth / 8)) {
        error = "unexpected PNG row size";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image.samples.resize(rowBytes * image.height);
    rows.resize(image.height);
    // libpng wants one pointer per row; they point into samples, which must not be resized until
    // the read is done.
    for (uint32_t y = 0; y < image.height; ++y) rows[y] = image.samples.data() + rowBytes * y;
    png_read_image(png, rows.data());
    // Reads on to the end of the file, so damage after the pixels also fails the read.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool readPng(const std::string& path, PngImage& image, std::string& error) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    uint8_t signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        error = path + " is not a PNG file";
        return false;
    }
    // libpng has not been told that the signature was consumed, so it expects to read those 8
    // bytes itself.
    std::rewind(file.get());
    // Owned here rather than in decodePng, so that a longjmp there passes over no destructor.
    std::vector<png_bytep> rows;
    std::string message;
    if (!decodePng(file.get(), image, rows, message)) {
        error = path + ": " + message;
        return false;
    }
    return true;
}

}  // namespace kestrix_dpx
