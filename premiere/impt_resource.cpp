/*
 * Lays out the importer's file type as resource bytes, split by shifts so that their order does
 * not depend on the machine.
 */
#include "premiere/impt_resource.h"

#include "premiere/identity.h"

namespace kestrix::premiere {

namespace {

// Index 0 is the lowest byte: 0x11223344 gives 0x44 there and 0x11 at index 3.
constexpr unsigned char byteOf(csSDK_uint32 value, int index) {
    return static_cast<unsigned char>((value >> (8 * index)) & 0xFF);
}

}  // namespace

const PrIMPTResource& imptResource() {
    static const PrIMPTResource bytes = {
        0, 0, byteOf(kFileType, 0), byteOf(kFileType, 1), byteOf(kFileType, 2), byteOf(kFileType, 3),
    };
    static_assert(kPrIMPTFileTypeOffset == 2, "the file type follows the 16-bit zero");
    return bytes;
}

}  // namespace kestrix::premiere
