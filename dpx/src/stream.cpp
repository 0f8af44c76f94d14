#include "dpx/stream.h"

namespace {

int whenceOf(SeekOrigin origin) {
    switch (origin) {
    case FromCurrent: return SEEK_CUR;
    case FromEnd: return SEEK_END;
    default: return SEEK_SET;
    }
}

}  // namespace

InStream::InStream() : fp(nullptr) {}

// Only the buffered file open() opened is closed here, by this class's own
// close; a derived stream closes what it holds in its own destructor.
InStream::~InStream() { InStream::close(); }

bool InStream::open(const char* path) {
    if (fp) close();
    fp = std::fopen(path, "rb");
    return fp != nullptr;
}

void InStream::close() {
    if (fp) {
        std::fclose(fp);
        fp = nullptr;
    }
}

void InStream::rewind() {
    if (fp) std::rewind(fp);
}

size_t InStream::read(void* buffer, size_t bytes) {
    if (!fp) return 0;
    return std::fread(buffer, 1, bytes, fp);
}

size_t InStream::readRaw(void* buffer, size_t bytes) { return read(buffer, bytes); }

bool InStream::endOfFile() {
    if (!fp) return true;
    return std::feof(fp) != 0;
}

bool InStream::seek(int32_t offset, SeekOrigin origin) {
    if (!fp) return true;
    return std::fseek(fp, static_cast<long>(offset), whenceOf(origin)) == 0;
}

OutStream::OutStream() : fp(nullptr) {}

OutStream::~OutStream() { OutStream::close(); }

// Unbuffered: the writer hands over whole blocks, which go to the file as
// they are, with no copy through a stdio buffer, and a failed write shows at
// once rather than at close.
bool OutStream::open(const char* path) {
    if (fp) close();
    fp = std::fopen(path, "wb");
    if (fp) std::setvbuf(fp, nullptr, _IONBF, 0);
    return fp != nullptr;
}

void OutStream::close() {
    if (fp) {
        std::fclose(fp);
        fp = nullptr;
    }
}

size_t OutStream::write(const void* data, size_t bytes) {
    if (!fp) return 0;
    return std::fwrite(data, 1, bytes, fp);
}

bool OutStream::seek(int32_t offset, SeekOrigin origin) {
    if (!fp) return true;
    return std::fseek(fp, static_cast<long>(offset), whenceOf(origin)) == 0;
}

void OutStream::flush() {
    if (fp) std::fflush(fp);
}
