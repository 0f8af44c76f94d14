// Small helpers for tests: temporary folders, whole-file I/O, outside tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrix_test {

// A fresh folder below the system temp folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Runs a shell command; returns its exit status. Output goes to `output` when given.
int run(const std::string& command, std::string* output = nullptr);

// Quotes a word for the shell.
std::string shellQuote(const std::string& word);

// The outside tools the interop suites use.
std::string ffmpeg();         // "ffmpeg -nostdin -hide_banner -loglevel error -y"
std::string gm();             // "gm"
std::string imConvert();      // "/usr/bin/convert"

}  // namespace kestrix_test
