/* The user, as the stand-in sees it: keys held down and what is done in a modal
 * dialog. A simulated host or a test sets this up before calling a plug-in. Not
 * part of the Windows interface: plug-ins never call these. State is process-wide. */
#pragma once

#include "sdk/win32/win32_base.h"

KESTRIX_BEGIN_C

/* Holds (down != 0) or releases a virtual key (VK_LSHIFT, VK_RCONTROL, ...). */
KESTRIX_WIN32_API void KestrixUser_SetKey(int vKey, BOOL down);
KESTRIX_WIN32_API void KestrixUser_ReleaseAllKeys(void);

KESTRIX_END_C
