/*
 * Writes an image row by row through libpng. Channels and depth are checked before the file is
 * opened, so unsupported samples leave an existing file untouched. libpng reports errors by
 * longjmp, so what needs cleaning up is set up before setjmp and released by destructors when the
 * function returns.
 */
#include "png_io.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace kestrix_dpx {

namespace {

struct PngFile {
    FILE* fp = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // libpng's structures go before the file they write to. Each member may still be null, since
    // the function can return between any two steps.
    ~PngFile() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (fp) std::fclose(fp);
    }
};

}  // namespace

bool writePng(const std::string& path, const void* samples, uint32_t width, uint32_t height,
              int channels, int bitDepth, std::string& error) {
    int colorType;
    switch (channels) {
    case 1: colorType = PNG_COLOR_TYPE_GRAY; break;
    case 3: colorType = PNG_COLOR_TYPE_RGB; break;
    case 4: colorType = PNG_COLOR_TYPE_RGB_ALPHA; break;
    default: error = "PNG output needs 1, 3 or 4 components"; return false;
    }
    if (bitDepth != 8 && bitDepth != 16) {
        error = "PNG output needs uint8 or uint16 samples";
        return false;
    }
    PngFile f;
    f.fp = std::fopen(path.c_str(), "wb");
    if (!f.fp) {
        error = "cannot create " + path;
        return false;
    }
    // With null handlers libpng uses its own: it prints the message to standard error and jumps to
    // the setjmp below.
    f.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!f.png) {
        error = "out of memory";
        return false;
    }
    f.info = png_create_info_struct(f.png);
    if (!f.info) {
        error = "out of memory";
        return false;
    }
    // The cast comes first so that the whole product is computed in size_t. 100 RGB pixels at 16
    // bits make 600 bytes.
    const size_t rowBytes = static_cast<size_t>(width) * channels * (bitDepth / 8);
    // Built before setjmp, so a jump back never skips its construction or destruction.
    std::vector<unsigned char> row(rowBytes);
    // Returns 0 when first called; a libpng error in a later call comes back here with another
    // value. It must therefore precede them.
    if (setjmp(png_jmpbuf(f.png))) {
        error = "cannot write " + path;
        return false;
    }
    png_init_io(f.png, f.fp);
    png_set_IHDR(f.png, f.info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(f.png, f.info);
    const unsigned char* in = static_cast<const unsigned char*>(samples);
    for (uint32_t y = 0; y < height; ++y, in += rowBytes) {
        if (bitDepth == 8) {
            png_write_row(f.png, in);
            continue;
        }
        // PNG stores 16-bit samples most significant byte first.
        for (size_t i = 0; i < rowBytes; i += 2) {
            uint16_t v;
            // Copied rather than cast, as `samples` may be unaligned. The shifts below work on the
            // value, so 0x1234 is stored as 0x12, 0x34 on either kind of machine.
            std::memcpy(&v, in + i, 2);
            row[i] = static_cast<unsigned char>(v >> 8);
            row[i + 1] = static_cast<unsigned char>(v);
        }
        png_write_row(f.png, row.data());
    }
    png_write_end(f.png, f.info);
    // Buffered bytes may reach the disk only now, so a full disk can show up here first. The
    // destructor's fclose could not report it.
    if (std::fflush(f.fp) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace kestrix_dpx
