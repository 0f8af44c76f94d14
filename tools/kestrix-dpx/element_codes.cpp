/*
 * Lets a user give an element's transfer and colorimetric codes by number or by name. Each option
 * gets a validator that looks the word up with codeNamed and rewrites it as a decimal code before
 * CLI11 stores it. The same two tests, listed and transferOnly, decide what is accepted and what
 * the error text offers, so the two agree.
 */
#include "element_codes.h"

#include <cctype>
#include <memory>

#include "dpx/code_lists.h"

namespace kestrix::dpx_cli {

namespace {

// Lower-case letters and digits of a text up to its first comma.
std::string key(const std::string& text) {
    // "A b-2, c" gives "ab2", so case, spaces and punctuation do not matter when names are
    // compared.
    std::string k;
    for (char c : text.substr(0, text.find(','))) {
        if (std::isalnum(static_cast<unsigned char>(c))) k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return k;
}

bool listed(int code) {
    return code <= static_cast<int>(dpx::TransferCode::ZDepthHomogeneous) ||
           code == static_cast<int>(dpx::TransferCode::Undefined);
}

bool transferOnly(int code) {
    return code == static_cast<int>(dpx::TransferCode::ZDepthLinear) ||
           code == static_cast<int>(dpx::TransferCode::ZDepthHomogeneous);
}

std::string codeList(bool colorimetric) {
    std::string list;
    for (int c = 0; c < 256; ++c) {
        if (!listed(c) || (colorimetric && transferOnly(c))) continue;
        if (!list.empty()) list += "; ";
        list += std::to_string(c) + " " + dpx::transferText(static_cast<uint8_t>(c));
    }
    return list;
}

// The code a text names, or -1.
int codeNamed(const std::string& text) {
    // At most three digits keeps the number at 999 or less, so stoi cannot overflow; "007" reads
    // as 7.
    const bool digits = !text.empty() && text.size() <= 3 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
        const int code = std::stoi(text);
        return listed(code) ? code : -1;
    }
    const std::string k = key(text);
    // An empty key, as from "--", matches nothing. Should two names share a key, the lowest code
    // wins.
    for (int c = 0; c < 256 && !k.empty(); ++c)
        if (listed(c) && key(dpx::transferText(static_cast<uint8_t>(c))) == k) return c;
    return -1;
}

CLI::Validator codeValidator(bool colorimetric) {
    return CLI::Validator(
        [colorimetric](std::string& text) -> std::string {
            const int code = codeNamed(text);
            if (code >= 0 && colorimetric && transferOnly(code))
                return text + " is a transfer characteristic only; the codes: " + codeList(colorimetric);
            if (code < 0) return text + " is not a code of the list: " + codeList(colorimetric);
            // An accepted name is replaced by its number, so the option's target receives a code
            // either way.
            text = std::to_string(code);
            return std::string();
        },
        "CODE|NAME");
}

}  // namespace

// The options keep references to `codes`, which must therefore outlive the parsing. Only the
// colorimetric validator refuses the two Z-depth codes.
void addElementCodeOptions(CLI::App& command, ElementCodes& codes, const std::string& kept) {
    command.add_option("--transfer", codes.transfer,
                       "transfer characteristic of the element: a code or its name (default: " + kept + ")")
        ->transform(codeValidator(false));
    command.add_option("--colorimetric", codes.colorimetric,
                       "colorimetric code of the element: a code or its name (default: " + kept + ")")
        ->transform(codeValidator(true));
}

}  // namespace kestrix::dpx_cli
