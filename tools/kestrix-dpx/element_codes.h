// --transfer and --colorimetric: an element's transfer characteristic and
// colorimetric code, as a code of the list in dpx/code_lists.h or
// its text there (case, spaces and punctuation aside; the part after a comma
// may be left out: "linear", "ITU-R 709-4", "z depth linear").
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace kestrix::dpx_cli {

struct ElementCodes {
    static constexpr int kNotGiven = -1;  // the command's default
    int transfer = kNotGiven;
    int colorimetric = kNotGiven;  // codes 11 and 12 are for transfer only
};

// Adds both options to a subcommand; `kept` says what an option left out gives.
void addElementCodeOptions(CLI::App& command, ElementCodes& codes, const std::string& kept);

}  // namespace kestrix::dpx_cli
