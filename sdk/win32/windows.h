/* The Windows interface as the plug-ins use it; one include for all of it. */
#pragma once

#include "sdk/win32/win32_base.h"
#include "sdk/win32/win32_errors.h"
#include "sdk/win32/win32_files.h"
#include "sdk/win32/win32_image.h"
#include "sdk/win32/win32_keyboard.h"
#include "sdk/win32/win32_library.h"
#include "sdk/win32/win32_resources.h"
#include "sdk/win32/win32_system.h"
#include "sdk/win32/win32_text.h"
#include "sdk/win32/win32_dialog.h"
