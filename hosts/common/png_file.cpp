#include "hosts/common/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <limits>

namespace kestrix_host {

bool PngImage::reset(uint32_t w, uint32_t h, int c, int depth) {
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
    if (c < 1 || c > 4 || (depth != 8 && depth != 16)) return false;
    const size_t count = size_t(w) * size_t(h);
    if (count / w != h || count > std::numeric_limits<size_t>::max() / 8 / size_t(c)) return false;
    try {
        samples.assign(count * size_t(c), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width = w;
    height = h;
    channels = c;
    bitDepth = depth;
    return true;
}

namespace {

struct ErrorText {
    char text[256];
};

void onError(png_structp png, png_const_charp message) {
    auto* e = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(e->text, sizeof e->text, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

int colorTypeOf(int channels) {
    switch (channels) {
    case 1: return PNG_COLOR_TYPE_GRAY;
    case 2: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3: return PNG_COLOR_TYPE_RGB;
    default: return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

// The libpng calls, free of C++ objects, as setjmp requires. Rows are already
// packed in file order (16-bit samples big-endian).
bool writeRows(FILE* f, uint32_t w, uint32_t h, int channels, int depth, png_bytep* rows, ErrorText& err) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, depth, colorTypeOf(channels), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct ReadShape {
    uint32_t width, height;
    int channels, depth;
};

// First pass: header and transforms; second call reads the rows into `rows`.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
};

bool readHeader(FILE* f, Reader& r, ReadShape& shape, ErrorText& err) {
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, onError, onWarning);
    if (!r.png) return false;
    r.info = png_create_info_struct(r.png);
    if (!r.info) return false;
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_init_io(r.png, f);
    png_set_user_limits(r.png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(r.png, r.info);
    const int colorType = png_get_color_type(r.png, r.info);
    const int depth = png_get_bit_depth(r.png, r.info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    shape.width = png_get_image_width(r.png, r.info);
    shape.height = png_get_image_height(r.png, r.info);
    shape.channels = png_get_channels(r.png, r.info);
    shape.depth = png_get_bit_depth(r.png, r.info);
    return true;
}

bool readBody(Reader& r, png_bytep* rows, ErrorText& err) {
    (void)err;
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_image(r.png, rows);
    png_read_end(r.png, nullptr);
    return true;
}

bool failWith(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool writePng(const std::string& path, const PngImage& image, std::string* error) {
    if (image.width == 0 || image.height == 0 || image.channels < 1 || image.channels > 4 ||
        (image.bitDepth != 8 && image.bitDepth != 16) ||
        image.samples.size() != size_t(image.width) * image.height * image.channels)
        return failWith(error, "image shape cannot be written as PNG");
    const size_t bytesPerSample = image.bitDepth / 8;
    const size_t rowBytes = size_t(image.width) * image.channels * bytesPerSample;
    std::vector<png_byte> packed(rowBytes * image.height);
    std::vector<png_bytep> rows(image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        png_bytep row = packed.data() + rowBytes * y;
        rows[y] = row;
        const uint16_t* src = image.samples.data() + size_t(y) * image.width * image.channels;
        for (size_t i = 0; i < size_t(image.width) * image.channels; ++i) {
            if (bytesPerSample == 1) {
                row[i] = static_cast<png_byte>(src[i] > 255 ? 255 : src[i]);
            } else {
                row[2 * i] = static_cast<png_byte>(src[i] >> 8);
                row[2 * i + 1] = static_cast<png_byte>(src[i] & 0xFF);
            }
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return failWith(error, "cannot create " + path);
    ErrorText err{};
    bool ok = writeRows(f, image.width, image.height, image.channels, image.bitDepth, rows.data(), err);
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::remove(path.c_str());
        return failWith(error, "cannot write " + path + (err.text[0] ? std::string(": ") + err.text : ""));
    }
    return true;
}

bool readPng(const std::string& path, PngImage& image, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return failWith(error, "cannot open " + path);
    ErrorText err{};
    Reader r;
    ReadShape shape{};
    bool ok = readHeader(f, r, shape, err);
    if (ok && !image.reset(shape.width, shape.height, shape.channels, shape.depth)) {
        ok = false;
        std::snprintf(err.text, sizeof err.text, "unsupported or too large image");
    }
    if (ok) {
        const size_t bytesPerSample = shape.depth / 8;
        const size_t rowBytes = size_t(shape.width) * shape.channels * bytesPerSample;
        std::vector<png_byte> packed;
        std::vector<png_bytep> rows;
        try {
            packed.resize(rowBytes * shape.height);
            rows.resize(shape.height);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (ok) {
            for (uint32_t y = 0; y < shape.height; ++y) rows[y] = packed.data() + rowBytes * y;
            ok = readBody(r, rows.data(), err);
        }
        if (ok) {
            for (size_t i = 0; i < image.samples.size(); ++i)
                image.samples[i] = bytesPerSample == 1 ? packed[i]
                                                       : static_cast<uint16_t>(packed[2 * i] << 8 | packed[2 * i + 1]);
        }
    }
    png_destroy_read_struct(r.png ? &r.png : nullptr, r.info ? &r.info : nullptr, nullptr);
    std::fclose(f);
    if (!ok) return failWith(error, "cannot read " + path + (err.text[0] ? std::string(": ") + err.text : ""));
    return true;
}

}  // namespace kestrix_host
