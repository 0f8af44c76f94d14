/*
 * Writes and reads PNG files through libpng, turning its jump-based errors into a false result
 * with a message. Both public paths settle the shape first through bufferSize, then hand plain
 * pointers to helpers that each arm their own setjmp. Reading runs in a fixed order: signature,
 * header and transformations, size checks, allocation, then rows. The Shape filled by readHeader
 * carries the result from the header step to the checks and the row table.
 */
#include "hosts/common/png_file.h"

#include <png.h>

#include "dpx/limits.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>

namespace kestrix::png {

namespace {

// The low byte of 1 comes first in memory only on a little-endian machine.
bool machineIsLittleEndian() {
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

bool failWith(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// libpng reports errors through a callback that must not return; the text
// is kept here and the call unwinds to the setjmp of the function that made it.
struct ErrorText {
    char text[256];
};

// Copies the message, cut to 255 characters, before jumping, so that read can still report it once
// the failed libpng call has been abandoned.
void onError(png_structp png, png_const_charp message) {
    auto* e = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(e->text, sizeof e->text, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// The default case stands for 4 channels; write has already refused counts outside 1 to 4.
int colorTypeOf(int channels) {
    switch (channels) {
    case 1: return PNG_COLOR_TYPE_GRAY;
    case 2: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3: return PNG_COLOR_TYPE_RGB;
    default: return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

// Frees libpng's structures on every return from write, including the one where the info structure
// could not be created and only png is set.
struct WriteStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStruct() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStruct() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// The libpng calls, free of C++ objects, as setjmp requires. libpng copies
// each row before transforming it, so the caller's samples stay as they are.
bool writeRows(FILE* f, png_structp png, png_infop info, const uint8_t* samples, uint32_t w, uint32_t h,
               int channels, int depth, size_t rowBytes) {
    // A libpng error lands here a second time with a nonzero value. The jump skips destructors, so
    // no local with one may be added to this function.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, depth, colorTypeOf(channels), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The swap is requested after png_write_info, when libpng knows the bit depth. Without it, a
    // little-endian sample 0x1234 would be stored as 34 12.
    if (depth == 16 && machineIsLittleEndian()) png_set_swap(png);  // PNG stores the high byte first
    for (uint32_t y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(samples + rowBytes * y));
    png_write_end(png, info);
    return true;
}

struct Shape {
    uint32_t width = 0, height = 0;
    int channels = 0, depth = 0;
    size_t rowBytes = 0;
    uint64_t storedBytes = 0;  // the samples as the file stores them, before any expansion; 0: too many to count
};

// Deflate turns no fewer than 2 bits into a 258-byte match: no file's
// compressed data expand more than this.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Rows are rounded up to whole bytes: a 10-pixel, 1-bit grey row is 10 bits, so 2 bytes, and 5
// such rows give 10. An overflow gives 0, which read refuses.
uint64_t storedBytesOf(uint32_t width, uint32_t height, int channels, int depth) {
    uint64_t bits, bytes;
    if (__builtin_mul_overflow(uint64_t(width), uint64_t(channels) * uint64_t(depth), &bits)) return 0;
    if (__builtin_mul_overflow((bits + 7) / 8, uint64_t(height), &bytes)) return 0;
    return bytes;
}

bool readHeader(FILE* f, png_structp png, png_infop info, Shape& shape) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_read_info(png, info);
    // Taken before any transformation is requested, because the comparison with the file size
    // needs the packed size, not the expanded one.
    shape.storedBytes = storedBytesOf(png_get_image_width(png, info), png_get_image_height(png, info),
                                      png_get_channels(png, info), png_get_bit_depth(png, info));
    const int colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS_to_alpha(png);
        } else {
            png_set_strip_alpha(png);  // a transparent colour key is not an alpha channel
        }
    }
    if (png_get_bit_depth(png, info) == 16 && machineIsLittleEndian()) png_set_swap(png);
    png_set_interlace_handling(png);
    // Applies the requested transformations to info, so the getters below describe the output
    // rows. A 4-bit palette image with transparency, 5 pixels wide, is stored in 3 bytes per row
    // but now reports 4 channels, 8 bits and 20 bytes per row.
    png_read_update_info(png, info);
    shape.width = png_get_image_width(png, info);
    shape.height = png_get_image_height(png, info);
    shape.channels = png_get_channels(png, info);
    shape.depth = png_get_bit_depth(png, info);
    shape.rowBytes = png_get_rowbytes(png, info);
    return true;
}

// png_read_image runs all the passes of an interlaced image over the same rows, so it needs the
// whole row table at once. png_read_end then reads on to the end of the file, and an error there
// fails the read too.
bool readRows(png_structp png, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// Only a regular file is removed: a device or a link named as the output stays.
void removePartFile(const std::string& path) {
    std::error_code ec;
    // symlink_status looks at the link itself rather than its target, and the error_code forms
    // report trouble without throwing. A failed status is not a regular file, so nothing is
    // removed.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) std::filesystem::remove(path, ec);
}

}  // namespace

size_t bufferSize(uint32_t width, uint32_t height, int channels, int bitDepth) {
    if (width == 0 || height == 0 || channels < 1 || channels > 4 || (bitDepth != 8 && bitDepth != 16)) return 0;
    const uint64_t rowBytes = uint64_t(width) * uint64_t(channels) * uint64_t(bitDepth / 8);
    // Dividing the limit by the height tests the product without computing it. rowBytes itself
    // cannot overflow: it is below 2^32 x 4 x 2 = 2^35.
    if (rowBytes > std::numeric_limits<size_t>::max() / height) return 0;
    return static_cast<size_t>(rowBytes) * height;
}

bool Image::reset(uint32_t w, uint32_t h, int c, int depth) {
    const size_t bytes = bufferSize(w, h, c, depth);
    if (bytes == 0) return false;
    try {
        samples.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The shape is changed only once the samples have been sized, so a false result leaves the old
    // width, height, channels and depth in place.
    width = w;
    height = h;
    channels = c;
    bitDepth = depth;
    return true;
}

// Index i counts samples, not bytes: at 16 bits, sample 3 is bytes 6 and 7. There is no range
// check, so i must be below sampleCount(). memcpy reads the pair out of a byte vector without
// alignment or aliasing trouble.
uint16_t Image::sample(size_t i) const {
    if (bitDepth == 8) return samples[i];
    uint16_t v;
    std::memcpy(&v, samples.data() + 2 * i, 2);
    return v;
}

void Image::setSample(size_t i, uint16_t value) {
    if (bitDepth == 8) {
        samples[i] = static_cast<uint8_t>(value > 255 ? 255 : value);
    } else {
        std::memcpy(samples.data() + 2 * i, &value, 2);
    }
}

bool write(const std::string& path, const void* samples, uint32_t width, uint32_t height, int channels,
           int bitDepth, std::string* error) {
    // Checked before fopen, which would empty an existing file at this path.
    if (bufferSize(width, height, channels, bitDepth) == 0 || !samples)
        return failWith(error, "image shape cannot be written as PNG");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return failWith(error, "cannot create " + path);
    ErrorText err{};
    WriteStruct s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, onError, onWarning);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.info) {
        std::fclose(f);
        removePartFile(path);
        return failWith(error, "out of memory");
    }
    // Cannot overflow, since bufferSize accepted the whole image.
    const size_t rowBytes = size_t(width) * size_t(channels) * size_t(bitDepth / 8);
    bool ok = writeRows(f, s.png, s.info, static_cast<const uint8_t*>(samples), width, height, channels, bitDepth,
                        rowBytes);
    // Buffered bytes may reach the disk only here, so a full disk can show up after writeRows
    // succeeded. Both calls run even after a failure, so the file is closed before it is removed.
    if (std::fflush(f) != 0) ok = false;
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        removePartFile(path);
        return failWith(error, "cannot write " + path);
    }
    return true;
}

bool write(const std::string& path, const Image& image, std::string* error) {
    // A buffer shorter than the shape claims would be read past its end. A default Image passes,
    // as both sizes are 0, and is refused by the overload called below.
    if (image.samples.size() != bufferSize(image.width, image.height, image.channels, image.bitDepth))
        return failWith(error, "image shape cannot be written as PNG");
    return write(path, image.samples.data(), image.width, image.height, image.channels, image.bitDepth, error);
}

bool read(const std::string& path, Image& image, std::string* error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return failWith(error, "cannot open " + path);
    uint8_t signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return failWith(error, path + " is not a PNG file");
    // libpng is not told that the signature was consumed, so it must find it again at the start.
    std::rewind(file.get());

    ErrorText err{};
    // Declared after the file, so it is destroyed first and libpng's structures go before the
    // stream is closed.
    ReadStruct s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, onError, onWarning);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.info) return failWith(error, path + ": out of memory");
    Shape shape;
    if (!readHeader(file.get(), s.png, s.info, shape)) return failWith(error, path + ": " + err.text);
    // A header may claim any size: nothing is allocated for more than the
    // file's data can expand into, or than the largest frame.
    std::error_code sizeError;
    const uintmax_t fileBytes = std::filesystem::file_size(path, sizeError);
    // A 10000 x 10000 RGB image at 8 bits stores 300,000,000 bytes; divided by 1032 that is
    // 290,697, so a smaller file is refused.
    if (sizeError || shape.storedBytes == 0 || shape.storedBytes / kMaxDeflateRatio > fileBytes)
        return failWith(error, path + ": the header claims more image than the file holds");
    const size_t bytes = bufferSize(shape.width, shape.height, shape.channels, shape.depth);
    // This limit applies to the expanded samples: 8 pixels of a 1-bit palette image take 1 stored
    // byte but 24 bytes as RGB.
    if (bytes > dpx::kMaxFrameBytes) return failWith(error, path + ": the image is too large");
    // libpng writes rowBytes bytes through each row pointer, so its figure must match the
    // buffer's. The test for 0 comes first and keeps the division from meeting a zero height.
    if (bytes == 0 || shape.rowBytes != bytes / shape.height) return failWith(error, path + ": unexpected PNG row size");
    std::vector<png_bytep> rows;
    try {
        image.samples.assign(bytes, 0);
        rows.resize(shape.height);
    } catch (const std::bad_alloc&) {
        return failWith(error, path + ": not enough memory");
    }
    image.width = shape.width;
    image.height = shape.height;
    image.channels = shape.channels;
    image.bitDepth = shape.depth;
    for (uint32_t y = 0; y < shape.height; ++y) rows[y] = image.samples.data() + shape.rowBytes * y;
    if (!readRows(s.png, rows.data())) return failWith(error, path + ": " + err.text);
    return true;
}

}  // namespace kestrix::png
