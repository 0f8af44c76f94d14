// The output options dialog template for the dialog tests: Kestrix.aex's own
// "OUTDIALOG" (caption, font, radio buttons in a group box, a drop-down list
// with its label, a check box, OK and Cancel).
#pragma once

#include "aftereffects/outdialog_resource.h"

namespace kestrix::fixture {

inline const DLGTEMPLATE_KESTRIX& optionsDialog = kestrix::aftereffects::kOutDialogTemplate;

}  // namespace kestrix::fixture
