// Small helpers for tests: temporary folders, whole-file I/O, outside tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrix::test {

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

}  // namespace kestrix::test

namespace kestrix::test {

// ffmpeg's own decode of a file into raw samples of `pixFmt`
// (for example "rgb48le", "gray16le", "rgba64le", "rgb24"). Empty on failure;
// `log` receives ffmpeg's messages.
std::vector<uint8_t> ffmpegDecode(const std::string& path, const std::string& pixFmt,
                                  std::string* log = nullptr);

// Writes raw samples to a temporary file and has ffmpeg encode them to `outPath`.
// `inFmt` is the raw pixel format, `outFmt` the pixel format asked of the encoder.
bool ffmpegEncodeRaw(const std::vector<uint8_t>& raw, int width, int height,
                     const std::string& inFmt, const std::string& outFmt,
                     const std::string& outPath, std::string* log = nullptr);

}  // namespace kestrix::test
