// What the command-line programs' help texts list, for the suites that run them.
#pragma once

#include <string>
#include <vector>

namespace kestrix::test {

struct ListedSubcommand {
    std::string name;
    std::string description;
};

// The subcommands under "Subcommands:" in a help text, in order.
std::vector<ListedSubcommand> listedSubcommands(const std::string& help);

// Empty when a subcommand description has the programs' one style: it starts
// in lower case (with the verb of what the subcommand does) and has no full
// stop at the end. Otherwise what is wrong with it.
std::string descriptionStyleFault(const std::string& description);

}  // namespace kestrix::test
