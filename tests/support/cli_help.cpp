/*
 * Cuts a help text into subcommand names and descriptions, and checks the style of one such
 * description.
 */
#include "tests/support/cli_help.h"

#include <cctype>
#include <sstream>

namespace kestrix::test {

std::vector<ListedSubcommand> listedSubcommands(const std::string& help) {
    std::vector<ListedSubcommand> listed;
    std::istringstream lines(help);
    std::string line;
    bool inList = false;
    while (std::getline(lines, line)) {
        if (line == "Subcommands:") {
            inList = true;
            continue;
        }
        if (!inList) continue;
        // The first empty or unindented line after the heading ends the list; without the heading
        // nothing is listed.
        if (line.empty() || line[0] != ' ') break;
        const size_t name = line.find_first_not_of(' ');
        const size_t nameEnd = line.find(' ', name);
        // "  pack   write a file" gives "pack" and "write a file". With a name alone nameEnd is
        // npos, so the name runs to the end of the line and the description stays empty.
        const size_t description = nameEnd == std::string::npos ? nameEnd : line.find_first_not_of(' ', nameEnd);
        listed.push_back({line.substr(name, nameEnd - name),
                          description == std::string::npos ? std::string() : line.substr(description)});
    }
    return listed;
}

std::string descriptionStyleFault(const std::string& description) {
    if (description.empty()) return "no description";
    if (!std::islower(static_cast<unsigned char>(description[0]))) return "does not start in lower case";
    if (description.back() == '.') return "ends with a full stop";
    return std::string();
}

}  // namespace kestrix::test
