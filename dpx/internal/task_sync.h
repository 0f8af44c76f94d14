// The pool tasks' synchronisation notes for the sanitizer; public, since host
// layers queue tasks on the same pool.
#pragma once
#if !defined(KESTRIX_DPX_INTERNAL)
#error "internal header of the DPX library: include the headers in dpx/include instead"
#endif

#include "dpx/task_sync.h"
