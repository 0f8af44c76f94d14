/* The IMPT resource by which the host recognises an importer library and the file
 * type it reads: type "IMPT", ID 1000, 6 bytes:
 *
 *   offset 0  16-bit zero
 *   offset 2  the file type, a 32-bit little-endian four-character code
 *             ('Kstx' is the bytes 'x' 't' 's' 'K')
 *
 * Kept as bytes: the layout has no padding a C struct would give it. */
#pragma once

#define kPrIMPTResourceType u"IMPT"
#define kPrIMPTResourceID 1000
#define kPrIMPTResourceSize 6
#define kPrIMPTFileTypeOffset 2

/* The resource's bytes. */
typedef unsigned char PrIMPTResource[kPrIMPTResourceSize];
