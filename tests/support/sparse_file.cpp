/*
 * Makes and checks files through POSIX calls, so that a test can have gigabytes of length with few
 * blocks stored. makeSparseFile sets the length, then asks fileSizes whether a hole was really
 * left; putBytesAt and bytesAt reach chosen offsets afterwards. The functions share only the path:
 * no descriptor or file position is kept between calls.
 */
#include "tests/support/sparse_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace kestrix::test {

bool fileSizes(const std::string& path, uint64_t& size, uint64_t& room) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    size = static_cast<uint64_t>(st.st_size);
    // st_blocks counts units of 512 bytes, not of st_blksize: 8 blocks are 4096 bytes.
    room = static_cast<uint64_t>(st.st_blocks) * 512;
    return true;
}

bool makeSparseFile(const std::string& path, uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    // Under a file size limit the call fails with EFBIG instead of ending the process.
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &before);
    const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::sigaction(SIGXFSZ, &before, nullptr);
    const bool closed = ::close(fd) == 0;
    uint64_t got = 0, room = 0;
    // A filesystem that stores the zeros shows room near `size`, so a 4 GiB file would exceed the
    // 64 MiB limit and be removed.
    if (sized && closed && fileSizes(path, got, room) && got == size && room < kSparseRoomLimit)
        return true;
    ::unlink(path.c_str());
    return false;
}

bool putBytesAt(const std::string& path, uint64_t position, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(position + done));
        // An interrupted call wrote nothing, so the same offset is tried again; a short write
        // advances `done` and the loop asks for the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

std::vector<uint8_t> bytesAt(const std::string& path, uint64_t position, size_t count) {
    std::vector<uint8_t> out(count);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return {};
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, out.data() + done, count - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(done);
    return out;
}

}  // namespace kestrix::test
