// Result codes a Photoshop plug-in and its host exchange.
#pragma once

#include "sdk/photoshop/pi_types.h"

enum {
    noErr = 0,
    paramErr = -50,               // a host procedure was called with bad arguments
    memFullErr = -108,            // memory could not be obtained
    nilHandleErr = -109,          // a null handle was passed where one was needed
    userCanceledErr = -128,       // the user cancelled
    formatBadParameters = -30500, // format plug-in: selector or parameters not understood
    formatCannotRead = -30501,    // format plug-in: the file cannot be read
};
