// Document properties a plug-in reads and sets, such as the XMP metadata.
#pragma once

#include "sdk/photoshop/pi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// A property is a simple value or a handle (complex value). The host takes
// over a complex value handed to setPropertyProc.
typedef OSErr (*GetPropertyProc)(PIType signature, PIType key, int32_t index,
                                 intptr_t* simpleProperty, Handle* complexProperty);
typedef OSErr (*SetPropertyProc)(PIType signature, PIType key, int32_t index,
                                 intptr_t simpleProperty, Handle complexProperty);

typedef struct PropertyProcs {
    int16_t propertyProcsVersion;     // host: kCurrentPropertyProcsVersion
    int16_t numPropertyProcs;         // host: number of procedures below
    GetPropertyProc getPropertyProc;  // host
    SetPropertyProc setPropertyProc;  // host
} PropertyProcs;

enum {
    kCurrentPropertyProcsVersion = 1,
    kCurrentPropertyProcsCount = 2,
};

#ifdef __cplusplus
}  // extern "C"

constexpr PIType kPhotoshopSignature = PIFourCC("8BIM");
constexpr PIType propXMP = PIFourCC("xmpd");  // complex: the document's XMP packet
#endif
