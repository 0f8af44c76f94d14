// The import side of the file module: whether a file is DPX, the footage it
// makes (an in-spec), and drawing its frame into a host world. Every call
// opens the file, reads what it needs and closes it again.
#pragma once

#include <cstdint>

#include "aftereffects/options_record.h"
#include "sdk/aftereffects/aeio_function_block.h"

namespace dpx {
class Reader;
}

namespace kestrix::aftereffects {

// Function-table entries.
A_Err verifyFileImportable(AEIO_BasicData* basic_dataP, AEIO_ModuleSignature sig, const A_UTF16Char* file_pathZ,
                           A_Boolean* importablePB);
A_Err initInSpecFromFile(AEIO_BasicData* basic_dataP, const A_UTF16Char* file_pathZ, AEIO_InSpecH inH);
A_Err disposeInSpec(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH);
A_Err drawSparseFrame(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, const AEIO_DrawSparseFramePB* sparse_framePPB,
                      PF_EffectWorld* wP, AEIO_DrawingFlags* draw_flagsP);
A_Err seqOptionsDialog(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, A_Boolean* user_interactedPB);

// What the host is told of a file.
struct FileFacts {
    A_long width;               // orientation-aware
    A_long height;
    int components;             // 1, 3 or 4: the element can be shown
    int bitsPerChannel;         // 16 when element 0 has more than 8 bits, else 8
    uint32_t pixelAspect[2];    // horizontal, vertical, as the header holds them
    A_u_long interlaceType;     // FIEL_Type_INTERLACED when the header says interlaced
};

// From a loaded header; false when the footage is refused: element 0 cannot
// be shown as grey, RGB or RGBA, Reader::checkFrame refuses it (it cannot be
// decoded, its frame is empty or absurdly large, or the file does not hold
// its data), or the image is wider or taller than the host's 32-bit sizes.
bool footageFacts(dpx::Reader& reader, FileFacts& facts);

// Loads the header of the file at `path`, fills the facts and the options
// record's bitDepth, packing and bigEndian. 0; AEIO_Err_NO_FILE when the file
// does not open; AEIO_Err_UNREADABLE_FILE when it is not a DPX file the host
// can show.
A_Err readFileInfo(const char16_t* path, FileFacts& facts, DpxOptionsRecord& options);

}  // namespace kestrix::aftereffects
