// The parameter block a host passes to a file-format plug-in on every
// selector but about. "host" fields are set by the host before the call;
// "plug-in" fields are set by the plug-in for the host to act on.
#pragma once

#include "sdk/photoshop/pi_buffer_suite.h"
#include "sdk/photoshop/pi_handle_suite.h"
#include "sdk/photoshop/pi_property_suite.h"
#include "sdk/photoshop/pi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct SPBasicSuite;

// Host callback: takes the band described by data, theRect32 (or theRect),
// loPlane..hiPlane, rowBytes, colBytes and planeBytes. Non-zero stops the read
// (userCanceledErr for a cancel).
typedef OSErr (*AdvanceStateProc)(void);

// Host callback: reports that `done` of `total` units are finished.
typedef void (*ProgressProc)(int32_t done, int32_t total);

typedef struct FormatRecord {
    int32_t serialNumber;             // host: 0
    ProgressProc progressProc;        // host
    int32_t maxData;                  // host: bytes it can offer; plug-in (read prepare): bytes it asks for

    // Document description, set by the plug-in in read start.
    int16_t imageMode;                // plug-in: a plugInMode value
    Point imageSize;                  // plug-in: size in 16 bits (v = height, h = width)
    int16_t depth;                    // plug-in: bits per sample, 8 or 16
    int16_t planes;                   // plug-in: samples per pixel
    int32_t maxValue;                 // plug-in (16-bit documents): top of the sample range, 32768
    int16_t transparencyPlane;        // plug-in: plane that is layer transparency, or 0 for none
    int16_t transparencyMatting;      // plug-in: 1 when colour is premultiplied against black

    // Band being delivered, set by the plug-in before each advanceState.
    void* data;                       // plug-in: band address; after read start non-null asks for read continue
    Rect theRect;                     // plug-in: band rectangle in 16 bits
    VRect theRect32;                  // plug-in: band rectangle
    int16_t loPlane;                  // plug-in: first plane in the band
    int16_t hiPlane;                  // plug-in: last plane in the band
    int16_t colBytes;                 // plug-in: bytes from one pixel to the next
    int32_t rowBytes;                 // plug-in: bytes from one row to the next
    int32_t planeBytes;               // plug-in: bytes from one plane to the next within a pixel

    // Persistent per-document state.
    Handle revertInfo;                // host: the document's stored handle or null; plug-in may create or resize it
    NewPIHandleProc hostNewHdl;       // host: non-null when it keeps revertInfo handles
    DisposePIHandleProc hostDisposeHdl;  // host

    // The file.
    intptr_t dataFork;                // host: the open file handle (HANDLE), positioned anywhere

    // Callbacks and suites.
    AdvanceStateProc advanceState;    // host
    HandleProcs* handleProcs;         // host: null when not offered
    BufferProcs* bufferProcs;         // host: null when not offered
    PropertyProcs* propertyProcs;     // host: null when not offered

    // Tiling and large documents.
    int32_t tileWidth;                // host: preferred band width, 0 for no preference
    int32_t tileHeight;               // host: preferred band height, 0 for no preference
    Boolean PluginUsing32BitCoordinates;  // plug-in: 1 when imageSize32 and theRect32 are meant
    VPoint imageSize32;               // plug-in: size (v = height, h = width)

    // Basic suite access.
    struct SPBasicSuite* sSPBasic;    // host
    void* plugInRef;                  // host: the plug-in's reference for the basic suite
} FormatRecord;

#ifdef __cplusplus
}  // extern "C"
#endif
