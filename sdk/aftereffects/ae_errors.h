// Result codes exchanged between After Effects and its plug-ins. A host
// suite's result is passed back to the host unchanged by a plug-in that
// cannot go on. The values of the file-module failures 9995 to 9997 are
// fixed; their names are ours.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// General codes.
enum {
    A_Err_NONE = 0,
    A_Err_GENERIC = 1,
    A_Err_STRUCT = 2,
    A_Err_PARAMETER = 3,        // a bad argument; also a death hook that could not finish its work
    A_Err_ALLOC = 4,            // memory could not be obtained or locked
};

// Codes of the effect-world layer (PF suites).
enum {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Interrupt_CANCEL = 513,  // what this host's abort check answers when the user stops a draw
    PF_Err_BAD_CALLBACK_PARAM = 516,  // a suite could not be acquired, or a host call got an argument it cannot use
};

// Codes of file modules (AEIO).
enum {
    AEIO_Err_USE_DFLT_CALLBACK = 9992,  // the module leaves this call to the host's default handling
    AEIO_Err_WRITE_FAILED = 9995,       // an output file could not be created or written
    AEIO_Err_NO_FILE = 9996,            // no file path, or the file could not be opened for reading
    AEIO_Err_UNREADABLE_FILE = 9997,    // the file is not one the module can read
};

#ifdef __cplusplus
}  // extern "C"
#endif
