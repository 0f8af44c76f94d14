// The files kestrix-dpx writes: never one of its inputs, and written under a
// temporary name in the output's folder that is renamed into place only once
// complete, so that a failure leaves neither a part-written nor a clobbered file.
#pragma once

#include <string>

namespace kestrix::dpx_cli {

// True when both paths name one existing file (same device and inode),
// whatever the names: links and other spellings included.
bool sameFile(const std::string& a, const std::string& b);

// Empty when `output` may be written while `input` is read; otherwise why not.
std::string outputConflict(const std::string& input, const std::string& output);

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary unless committed

    // Makes the temporary file beside `path`; false, with `error` set, when it cannot.
    bool create(const std::string& path, std::string& error);
    // Where to write until commit.
    const std::string& temporaryPath() const { return temporary_; }
    // Renames the temporary file to the path given to create; false, with
    // `error` set and the temporary removed, when it cannot.
    bool commit(std::string& error);

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

private:
    void discard();

    std::string path_;
    std::string temporary_;
};

}  // namespace kestrix::dpx_cli
