// The description of a file module, handed to AEGP_RegisterIO: what it reads
// and writes and under which file types and extensions. The plug-in fills it
// once; the host copies it during registration.
#pragma once

#include "sdk/aftereffects/aeio_types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    AEIO_MAX_MODULE_NAME_SIZE = 32,  // bytes of `name`, terminator included
    AEIO_MAX_READ_KINDS = 16,        // entries of `read_kinds`
    AEIO_MAX_AUX_EXTENSIONS = 16,    // entries of `aux_ext`
};

// A creator that matches files of any creator.
#define AEIO_ANY_CREATOR 0xFFFFFFFFu

// Module flags.
typedef A_long AEIO_ModuleFlags;
enum {
    AEIO_MFlag_INPUT = 1 << 0,              // imports footage
    AEIO_MFlag_OUTPUT = 1 << 1,             // writes output
    AEIO_MFlag_FILE = 1 << 2,               // works on files (not on devices)
    AEIO_MFlag_STILL = 1 << 3,              // footage and output are single frames
    AEIO_MFlag_NO_TIME = 1 << 6,            // footage has no duration of its own
    AEIO_MFlag_HOST_NAMES_FRAMES = 1 << 14, // output: the host names each frame's file of a sequence
    AEIO_MFlag_CHANGES_OUTPUT_DEPTH = 1 << 30,  // output: the options dialog may change the output depth
};
typedef A_long AEIO_ModuleFlags2;           // none are defined in this interface: 0

// A file type and creator, four-character codes.
typedef struct AEIO_FileType {
    A_u_long type;
    A_u_long creator;               // AEIO_ANY_CREATOR: any
} AEIO_FileType;

// A file name extension: four characters with the leading dot (".dpx"), no terminator.
typedef struct AEIO_FileExtension {
    A_char extension[4];
    A_u_long reserved;              // 0
} AEIO_FileExtension;

typedef union AEIO_FileKind {
    AEIO_FileType mac;
    AEIO_FileExtension ext;
} AEIO_FileKind;

// Every field is set by the plug-in; fields it does not use are zero.
typedef struct AEIO_ModuleInfo {
    AEIO_ModuleSignature sig;                       // the module's four-character code
    A_char name[AEIO_MAX_MODULE_NAME_SIZE];         // the name the host shows, NUL-terminated
    AEIO_ModuleFlags flags;                         // AEIO_MFlag_*
    AEIO_ModuleFlags2 flags2;                       // 0
    A_long max_width;                               // largest frame the module takes, in pixels
    A_long max_height;
    A_long num_filetypes;                           // file types at the start of read_kinds
    A_long num_extensions;                          // extensions after them in read_kinds
    A_long num_clips;                               // 0 for file modules
    AEIO_FileKind create_kind;                      // .mac: type and creator of the files it writes
    AEIO_FileKind create_ext;                       // .ext: extension of the files it writes
    AEIO_FileKind read_kinds[AEIO_MAX_READ_KINDS];  // num_filetypes .mac entries, then num_extensions .ext entries
    A_short num_aux_extensionsS;                    // entries of aux_ext in use
    AEIO_FileKind aux_ext[AEIO_MAX_AUX_EXTENSIONS]; // .ext: files that travel with the footage
} AEIO_ModuleInfo;

#ifdef __cplusplus
}  // extern "C"
#endif
