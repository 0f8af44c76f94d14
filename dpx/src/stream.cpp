#include "dpx/stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

int whenceOf(SeekOrigin origin) {
    switch (origin) {
    case FromCurrent: return SEEK_CUR;
    case FromEnd: return SEEK_END;
    default: return SEEK_SET;
    }
}

// Reads of at least this many bytes go from the file straight into the
// caller's memory with one system call: rows, bands of rows, whole frames.
// The C library would pass them through its buffer of this size anyway, in
// two calls; smaller ones (the header, rows of small images) are served from
// that buffer.
constexpr size_t kDirectReadBytes = 4096;

bool regularFile(FILE* fp) {
    struct stat st;
    return fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

InStream::InStream() : fp(nullptr) {}

// Only the buffered file open() opened is closed here, by this class's own
// close; a derived stream closes what it holds in its own destructor.
InStream::~InStream() { InStream::close(); }

bool InStream::open(const char* path) {
    if (fp) close();
    fp = std::fopen(path, "rb");
    direct_ = fp && regularFile(fp);
    detached_ = false;
    atEnd_ = false;
    return fp != nullptr;
}

void InStream::close() {
    if (fp) {
        std::fclose(fp);
        fp = nullptr;
    }
    direct_ = detached_ = atEnd_ = false;
}

void InStream::rewind() {
    if (!fp) return;
    detached_ = atEnd_ = false;
    std::rewind(fp);
}

// Direct reads use pread, which leaves the file offset and so fp's buffer and
// idea of its position as they were: only position_ moves, and fp is brought
// there when a buffered call comes.
int64_t InStream::tell() { return detached_ ? position_ : static_cast<int64_t>(ftello(fp)); }

bool InStream::attach() {
    if (!detached_) return true;
    detached_ = false;
    return fseeko(fp, static_cast<off_t>(position_), SEEK_SET) == 0;
}

size_t InStream::readDirect(void* buffer, size_t bytes) {
    const int64_t at = tell();
    if (at < 0) return std::fread(buffer, 1, bytes, fp);
    unsigned char* to = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    bool end = false;
    while (got < bytes) {
        const size_t want = bytes - got < SSIZE_MAX ? bytes - got : SSIZE_MAX;
        const ssize_t n = pread(fileno(fp), to + got, want, static_cast<off_t>(at + static_cast<int64_t>(got)));
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n == 0) {
            end = true;
            break;
        } else if (errno != EINTR) {
            break;
        }
    }
    detached_ = true;
    position_ = at + static_cast<int64_t>(got);
    atEnd_ = end;
    return got;
}

size_t InStream::read(void* buffer, size_t bytes) {
    if (!fp) return 0;
    if (direct_ && bytes >= kDirectReadBytes) return readDirect(buffer, bytes);
    if (!attach()) return 0;
    return std::fread(buffer, 1, bytes, fp);
}

size_t InStream::readRaw(void* buffer, size_t bytes) { return read(buffer, bytes); }

bool InStream::endOfFile() {
    if (!fp) return true;
    if (detached_) return atEnd_;
    return std::feof(fp) != 0;
}

bool InStream::seek(int32_t offset, SeekOrigin origin) {
    if (!fp) return true;
    if (direct_ && origin != FromEnd) {
        const int64_t base = whenceOf(origin) == SEEK_SET ? 0 : tell();
        if (base < 0) return false;
        const int64_t target = base + offset;
        if (target < 0) return false;  // as fseek refuses it
        position_ = target;
        detached_ = true;
        atEnd_ = false;
        return true;
    }
    if (!attach()) return false;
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
