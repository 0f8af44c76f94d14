// What the tests ask of the fixture plug-in, and what it reports back. The fixture
// exports FixtureControlBlock(), which returns its one instance of this record.
#pragma once

#include "sdk/premiere/pixel_formats.h"
#include "sdk/premiere/pr_types.h"

struct FixtureControls {
    // Importer misbehaviour.
    int keepPrivateData;   // imCloseFile does not dispose of the private data
    int leaveLocked;       // imGetInfo8 does not unlock the private data
    int leaveFileOpen;     // imQuietFile and imCloseFile do not close the handle
    int writePastFrame;    // imGetSourceVideo writes a byte after the last row
    int writePastText;     // imAnalysis writes its text whatever the buffer size
    // Exporter choices and misbehaviour.
    PrPixelFormat renderFormat;  // asked of the renderer; 0: 'bgra'
    int compositeOnBlack;
    int keepFrame;         // exSelExport does not dispose of the rendered frame
    int keepRenderer;      // ... does not release the renderer
    int keepBuffer;        // ... does not free its row buffer
    int keepOutputOpen;    // ... does not close the output
    // Reported by the fixture.
    csSDK_uint32 appCode;         // what the App Info Suite answered, 0 when it was missing
    prSuiteError lastRender;      // RenderVideoFrame's answer
};

// The file type of the fixture's importer and exporter, and the layout of what its
// exporter writes: a header of eight 32-bit values, then the rendered frame's memory
// rows as they lie (bottom-up), width × pixel size bytes each, then the UTF-16 path.
#define kFixtureFileType PR_FOURCC('F', 'x', 't', 'r')
#define kFixtureMagic 0x52505846u  // "FXPR", written last over the first value
enum FixtureHeader {
    kFixtureMagicField,
    kFixtureWidth,
    kFixtureHeight,
    kFixturePixelFormat,
    kFixtureParNumerator,
    kFixtureParDenominator,
    kFixtureTicksLow,      // the Time Suite's ticks per second, low 32 bits
    kFixturePathUnits,
    kFixtureHeaderValues,
};
