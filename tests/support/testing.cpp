/*
 * Gives tests scratch folders, whole-file I/O and a way to run outside programs. The two ffmpeg
 * helpers combine these: they make a TempDir for the raw samples, build a quoted command line, and
 * pass it to run, whose status decides the result. The folder goes away when the helper returns,
 * so nothing in it may be used later.
 */
#include "tests/support/testing.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kestrix::test {

TempDir::TempDir() {
    // mkdtemp replaces the six X's in place, so `pattern` holds the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

int run(const std::string& command, std::string* output) {
    // Error output is merged into the pipe, so ffmpeg's messages reach the caller's log.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> chunk;
    std::string text;
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), p)) > 0) text.append(chunk.data(), n);
    int status = pclose(p);
    if (output) *output = text;
    if (status == -1) return -1;
    // A shell ended by signal 9 gives 128 + 9 = 137, which cannot pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string shellQuote(const std::string& word) {
    std::string q = "'";
    for (char c : word) {
        // A single quote cannot be escaped inside single quotes: the word is closed, an escaped
        // quote added, and reopened, so it's becomes 'it'\''s'.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string ffmpeg() { return "ffmpeg -nostdin -hide_banner -loglevel error -y"; }
std::string gm() { return "gm"; }
std::string imConvert() { return "/usr/bin/convert"; }

}  // namespace kestrix::test

namespace kestrix::test {

std::vector<uint8_t> ffmpegDecode(const std::string& path, const std::string& pixFmt, std::string* log) {
    TempDir dir;
    const std::string out = dir.file("decoded.raw");
    const std::string cmd = ffmpeg() + " -i " + shellQuote(path) + " -f rawvideo -pix_fmt " + pixFmt +
                            " " + shellQuote(out);
    if (run(cmd, log) != 0) return {};
    // The vector is filled before `dir` is destroyed, so the samples outlive the folder.
    return readFile(out);
}

bool ffmpegEncodeRaw(const std::vector<uint8_t>& raw, int width, int height, const std::string& inFmt,
                     const std::string& outFmt, const std::string& outPath, std::string* log) {
    TempDir dir;
    const std::string in = dir.file("source.raw");
    writeFile(in, raw);
    const std::string cmd = ffmpeg() + " -f rawvideo -pix_fmt " + inFmt + " -s " + std::to_string(width) + "x" +
                            std::to_string(height) + " -i " + shellQuote(in) + " -frames:v 1 -pix_fmt " + outFmt +
                            " " + shellQuote(outPath);
    return run(cmd, log) == 0;
}

}  // namespace kestrix::test
