// A reader on a file the importer opened: each selector that reads the
// header builds one and drops it before returning.
#pragma once

#include "dpx/reader.h"
#include "hoststreams/kestrix_instream.h"
#include "sdk/win32/windows.h"

namespace kestrix::premiere {

struct OpenedFile {
    // The handle stays the importer's; the stream never closes it.
    explicit OpenedFile(HANDLE handle) : stream(handle) { reader.attachStream(&stream); }

    bool loadHeader() { return reader.loadHeader(); }

    Kestrix_InStream stream;  // declared first: outlives the reader
    dpx::Reader reader;
};

}  // namespace kestrix::premiere
