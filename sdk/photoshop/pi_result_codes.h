// Result codes a Photoshop plug-in and its host exchange.
#pragma once

#include "sdk/photoshop/pi_types.h"

static const OSErr noErr = 0;
static const OSErr paramErr = -50;               // a host procedure was called with bad arguments
static const OSErr memFullErr = -108;            // memory could not be obtained
static const OSErr nilHandleErr = -109;          // a null handle was passed where one was needed
static const OSErr userCanceledErr = -128;       // the user cancelled
static const OSErr formatBadParameters = -30500; // format plug-in: selector or parameters not understood
static const OSErr formatCannotRead = -30501;    // format plug-in: the file cannot be read
