// The interlace label of footage and output: whether frames hold two fields and
// which comes first. 18 bytes, packed, in machine order.
#pragma once

#include "sdk/aftereffects/ae_types.h"
#include "sdk/pica/sp_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FIEL_Tag SP_FOURCC('F', 'I', 'E', 'L')
#define FIEL_Label_VERSION 1

// Values of `type`.
enum {
    FIEL_Type_FRAME_RENDERED = 0,  // progressive
    FIEL_Type_INTERLACED = 1,      // two fields per frame
};

// Values of `order`.
enum {
    FIEL_Order_UPPER_FIRST = 0,
    FIEL_Order_LOWER_FIRST = 1,
};

#pragma pack(push, 2)
// Set by whoever describes the frames: the module for footage
// (AEGP_SetInSpecInterlaceLabel), the host for output (AEGP_GetOutSpecInterlaceLabel).
typedef struct FIEL_Label {
    A_u_long signature;         // FIEL_Tag
    A_short version;            // FIEL_Label_VERSION
    A_u_long type;              // FIEL_Type_*
    A_u_long order;             // FIEL_Order_*
    A_u_long reserved;          // 0
} FIEL_Label;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(FIEL_Label) == 18, "FIEL_Label is 18 bytes");
#else
_Static_assert(sizeof(FIEL_Label) == 18, "FIEL_Label is 18 bytes");
#endif

#ifdef __cplusplus
}  // extern "C"
#endif
