// The PiPL properties of a Photoshop file-format plug-in, on top of the
// common property list layout (sdk/pica/pipl.h).
#pragma once

#include "sdk/pica/pipl.h"
#include "sdk/photoshop/pi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Data of the format properties:
#define PIFmtFileTypeProperty SP_FOURCC('f', 'm', 'T', 'C')     /* PITypeCreatorPair */
#define PIReadTypesProperty SP_FOURCC('R', 'd', 'T', 'y')       /* PITypeCreatorPair list */
#define PIReadExtProperty SP_FOURCC('R', 'd', 'E', 'x')         /* OSType list: extension, blank padded */
#define PIFmtFlagsProperty SP_FOURCC('f', 'm', 't', 'f')        /* int32 format flags */
#define PIFmtMaxSize32Property SP_FOURCC('m', 's', '3', '2')    /* PIPointLimit32 */
#define PIFmtMaxSizeProperty SP_FOURCC('m', 'x', 's', 'z')      /* PIPointLimit16 */
#define PIFmtMaxChannelsProperty SP_FOURCC('m', 'x', 'c', 'h')  /* int16 per mode, in mode order */

// Values of the kind property and the vendor.
#define PIFileFormatKind SP_FOURCC('8', 'B', 'I', 'F')
#define PIPhotoshopVendorID PIAdobeVendorID

// A file type and creator pair (fmTC, RdTy).
typedef struct PITypeCreatorPair {
    OSType type;
    OSType creator;
} PITypeCreatorPair;

// Size limits, vertical first: mxsz in 16 bits, ms32 in 32 bits.
typedef struct PIPointLimit16 {
    int16_t v;
    int16_t h;
} PIPointLimit16;

typedef struct PIPointLimit32 {
    int32_t v;
    int32_t h;
} PIPointLimit32;

#ifdef __cplusplus
}  // extern "C"
#endif
