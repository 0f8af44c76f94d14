// The output options dialog template "OUTDIALOG", a resource of the plug-in.
#pragma once

#include "sdk/win32/windows.h"

namespace kestrix::aftereffects {

inline constexpr const char16_t kOutDialogName[] = u"OUTDIALOG";

// Control identifiers.
enum OutDialogControl : int {
    kOutDialogOk = IDOK,
    kOutDialogCancel = IDCANCEL,
    kOutDialog8Bit = 3,
    kOutDialog10Bit = 4,
    kOutDialog12Bit = 5,
    kOutDialog16Bit = 6,
    kOutDialogPacking = 7,
    kOutDialogBigEndian = 8,
};

extern const DLGTEMPLATE_KESTRIX kOutDialogTemplate;

}  // namespace kestrix::aftereffects
