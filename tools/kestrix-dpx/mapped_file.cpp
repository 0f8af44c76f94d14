/*
 * Gives read access to a regular file's bytes, by mapping it or, if that fails, by reading it into
 * a heap buffer. data_ points into whichever of the two is in use, and mapped_ tells release
 * whether there is a mapping to undo. Opening again drops the former bytes first, so pointers from
 * data() last only until the next open or the destructor.
 */
#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace kestrix::dpx_cli {

namespace {

// Reads `size` bytes at the start of `fd` into `out`.
bool readAll(int fd, uint8_t* out, uint64_t size) {
    uint64_t done = 0;
    while (done < size) {
        // pread may return less than asked, so the loop goes on from `done`. An interrupted call
        // is repeated; a result of 0 means the file ended before `size` and counts as failure.
        const ssize_t got = ::pread(fd, out + done, static_cast<size_t>(size - done), static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
    if (mapped_) ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
    read_.reset();
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

bool MappedFile::open(const std::string& path, std::string& error) {
    release();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > SIZE_MAX) {
        error = "cannot open " + path + (fd < 0 ? std::string(": ") + std::strerror(errno) : std::string());
        if (fd >= 0) ::close(fd);
        return false;
    }
    size_ = static_cast<uint64_t>(st.st_size);
    bool ok = true;
    // mmap refuses a length of 0, so an empty file skips it and opens with null data and size 0.
    if (size_ > 0) {
        void* map = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            data_ = static_cast<const uint8_t*>(map);
            mapped_ = true;
        } else {
            read_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size_)]);
            ok = read_ && readAll(fd, read_.get(), size_);
            data_ = read_.get();
            if (!ok) error = read_ ? "cannot read " + path : path + ": not enough memory";
        }
    }
    ::close(fd);
    // size_ was set before the read, so a failure has to clear it again. A mapping stays valid
    // after its descriptor is closed.
    if (!ok) release();
    return ok;
}

}  // namespace kestrix::dpx_cli
