/*
 * Decides whether two paths are one file, and replaces an output in a single step. The calls go
 * create, then writing to temporaryPath(), then commit; a non-empty temporary_ means there is a
 * file still to be renamed or removed. The destructor and a repeated create discard what was not
 * committed.
 */
#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kestrix::dpx_cli {

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    // A path that stat cannot reach matches nothing, so an output that does not exist yet is no
    // conflict.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string outputConflict(const std::string& input, const std::string& output) {
    if (!sameFile(input, output)) return std::string();
    return output + " is the input file " + input + "; it is not overwritten";
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::create(const std::string& path, std::string& error) {
    discard();
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "shots/a.dpx" gives "shots/.a.dpx.XXXXXX". Staying in the output's folder keeps both names
    // on one file system, which rename needs.
    std::string pattern = folder + "." + name + ".XXXXXX";
    // mkstemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // The permissions a newly created file gets, not mkstemp's owner-only ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    path_ = path;
    temporary_ = buffer.data();
    return true;
}

bool OutputFile::commit(std::string& error) {
    if (temporary_.empty()) {
        error = "nothing written for " + path_;
        return false;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        // The text is built before discard, whose unlink could change errno.
        error = "cannot write " + path_ + ": " + std::strerror(errno);
        discard();
        return false;
    }
    // Nothing is left under the temporary name; clearing it keeps the destructor from trying to
    // unlink it.
    temporary_.clear();
    return true;
}

void OutputFile::discard() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace kestrix::dpx_cli
