// The pool tasks' synchronisation notes for the sanitizer; public, since host
// layers queue tasks on the same pool.
#pragma once
#include "internal/guard.h"

#include "dpx/task_sync.h"
