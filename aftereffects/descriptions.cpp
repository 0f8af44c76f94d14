/*
 * Formats an options record into the host's fixed-size text fields for footage and outputs,
 * cutting off text that is too long for a field.
 */
#include "aftereffects/descriptions.h"

#include <cstdio>

#include "plugin_common/packing_names.h"

namespace kestrix::aftereffects {

namespace {

template <size_t N>
void setText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

const char* byteOrderName(const DpxOptionsRecord& r) { return r.bigEndian ? "Big Endian" : "Little Endian"; }

// Matches the export, which writes packing 0 for these two depths whatever the record holds.
bool hasPacking(const DpxOptionsRecord& r) { return r.bitDepth != 8 && r.bitDepth != 16; }

}  // namespace

void describeInputOptions(const DpxOptionsRecord* record, AEIO_Verbiage& verbiage) {
    if (!record) {
        setText(verbiage.type, "Kestrix sequence");
        return;
    }
    setText(verbiage.type, "Kestrix file");
    std::snprintf(verbiage.sub_type, sizeof verbiage.sub_type, "%u-bit, %s, %s", unsigned(record->bitDepth),
                  plugin::packingName(record->packing), byteOrderName(*record));
}

void describeOutputOptions(const DpxOptionsRecord* record, AEIO_Verbiage& verbiage) {
    setText(verbiage.type, "Kestrix");
    if (!record) return;
    const bool packing = hasPacking(*record);
    // Little-endian output is not named, and the comma needs both parts: a little-endian 10-bit
    // record ends after its packing name, while a big-endian 16-bit one reads "16-bit", then "Big
    // Endian".
    std::snprintf(verbiage.sub_type, sizeof verbiage.sub_type, "%u-bit\n%s%s%s", unsigned(record->bitDepth),
                  packing ? plugin::packingName(record->packing) : "",
                  packing && record->bigEndian ? ", " : "", record->bigEndian ? "Big Endian" : "");
}

}  // namespace kestrix::aftereffects
