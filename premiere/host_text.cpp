/*
 * Cuts UTF-8 text to fit a fixed-size field, backing up until the cut falls between characters.
 */
#include "premiere/host_text.h"

#include <cstring>

namespace kestrix::premiere {

namespace {

bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void copyHostText(const std::string& text, char* field, size_t capacity) {
    if (!field || capacity == 0) return;
    size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
    // With a capacity of 4, "abé" (4 bytes) would be cut inside the é, so length drops from 3 to
    // 2.
    if (length < text.size())
        while (length > 0 && continuesCharacter(text[length])) --length;
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

}  // namespace kestrix::premiere
