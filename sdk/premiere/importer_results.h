/* Results an importer returns from xImportEntry. The names of 5 and 99 are ours. */
#pragma once

#include "sdk/premiere/pr_types.h"

#define imNoErr ((prMALError)0)
#define imBadFile ((prMALError)2)           /* the file cannot be opened or read */
#define imUnsupported ((prMALError)3)       /* the selector is not handled */
#define imOtherErr ((prMALError)5)          /* refused: init in a host it will not run in; no frame size at an index */
#define imNoTimecode ((prMALError)12)       /* the file has no time code (time info still filled) */
#define imSaveErr ((prMALError)14)          /* copy or move failed */
#define imDeleteErr ((prMALError)15)        /* delete failed */
#define imFrameErr ((prMALError)99)         /* time info or a frame could not be produced */
#define malSupports8 ((prMALError)101)      /* imGetSupports8: the version-8 selectors are used */
#define imBadFormatIndex ((prMALError)301)  /* no format or pixel format at this index */
