/* The plug-in property list (PiPL) that Photoshop and After Effects plug-ins
 * carry as a resource of type "PIPL". Little-endian, 4-byte aligned:
 *
 *   PIPropertyList header, then `count` properties, each a PIProperty header
 *   followed by propertyLength bytes of data padded with zeros to a multiple of 4.
 *
 * Keys, vendors and four-character values are 32-bit numbers made with
 * SP_FOURCC ('kind' is SP_FOURCC('k','i','n','d')). Text values: Pascal strings
 * (a length byte, then the characters) for names and categories; the entry point
 * names of the code properties are zero-terminated C strings. */
#pragma once

#include "sdk/pica/sp_types.h"

#define kPIPropertiesVersion 0
#define kPIPLResourceType u"PIPL"
#define kPIPLResourceID 16000

#define PIAdobeVendorID SP_FOURCC('8', 'B', 'I', 'M')
#define PIKindProperty SP_FOURCC('k', 'i', 'n', 'd')
#define PINameProperty SP_FOURCC('n', 'a', 'm', 'e')
#define PICategoryProperty SP_FOURCC('c', 'a', 't', 'g')
#define PIPriorityProperty SP_FOURCC('p', 'r', 't', 'y')
#define PIVersionProperty SP_FOURCC('v', 'e', 'r', 's')
#define PIWin64X86CodeProperty SP_FOURCC('8', '6', '6', '4')

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PIProperty {
    int32_t vendorID;
    int32_t propertyKey;
    int32_t propertyID;      /* 0 unless a key occurs more than once */
    int32_t propertyLength;  /* bytes of data, without the padding */
    /* data follows */
} PIProperty;

typedef struct PIPropertyList {
    int32_t version; /* kPIPropertiesVersion */
    int32_t count;   /* number of properties that follow */
} PIPropertyList;

#ifdef __cplusplus
}  /* extern "C" */
#endif
