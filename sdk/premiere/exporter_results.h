/* Results an exporter returns from xSDKExport. The names of 7, 14 and 17 are ours. */
#pragma once

#include "sdk/premiere/pr_types.h"

#define exportReturn_ErrNone ((prMALError)0)
#define exportReturn_ErrMemory ((prMALError)7)       /* memory or the basic suite could not be had */
#define exportReturn_ErrIO ((prMALError)14)          /* the output file could not be opened or written */
#define exportReturn_ErrWrongHost ((prMALError)17)   /* start-up in a host the exporter will not run in */
#define exportReturn_Unsupported ((prMALError)-100)  /* the selector is not handled */
