// A small After Effects general plug-in for the host tests: registers a file
// module whose entries use the host's suites in the plain way, with switches
// (fixture_control.h) that make them misbehave the ways a host must notice.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "sdk/aftereffects/ae_errors.h"
#include "sdk/aftereffects/ae_pipl.h"
#include "sdk/aftereffects/aegp_entry.h"
#include "sdk/aftereffects/aegp_io_in_suite.h"
#include "sdk/aftereffects/aegp_io_out_suite.h"
#include "sdk/aftereffects/aegp_iterate_suite.h"
#include "sdk/aftereffects/aegp_memory_suite.h"
#include "sdk/aftereffects/aegp_register_suite.h"
#include "sdk/aftereffects/aegp_utility_suite.h"
#include "sdk/aftereffects/pf_world_suite.h"
#include "sdk/aftereffects/pf_world_transform_suite.h"
#include "sdk/pica/sp_basic_suite.h"
#include "sdk/win32/windows.h"
#include "tests/aftereffects_host/fixture_control.h"
#include "tests/platform/options_dialog_fixture.h"

// Registers a file module with the host and answers its callbacks, with one shared control block
// steering them and collecting what they saw. The host enters through GPMain_IO, which fills a
// function table on its stack and registers it; later calls arrive through that table. On the
// input side, initInSpecFromFile attaches an options handle to the spec, flatten and inflate copy
// it, and disposeInSpec frees it. Drawing goes through the host's iterate suite, which calls
// drawRow for the rows, possibly on several threads. The output side keeps its own options handle,
// whose byte 1 holds the bit depth that the dialog can change.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using kestrix::fixture::FixtureControl;

// resetFixtureControl destroys and rebuilds this object in place, so its address stays good across
// tests, but a reset must not overlap a callback that is still running.
FixtureControl control;
// Set on process attach. DialogBoxParamW needs it to look up the dialog template in this module's
// resources and not in those of the executable.
HINSTANCE moduleInstance = nullptr;
// Both identifiers start as the one given to the entry point. AEGP_RegisterWithAEGP may then
// overwrite pluginId, while entryId keeps the first value for the useEntryId switch.
AEGP_PluginID entryId = 0;
AEGP_PluginID pluginId = 0;
// Only the address is used, as the global refcon handed to AEGP_RegisterWithAEGP; the value is not
// read here.
int globalRefcon = 0;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) moduleInstance = instance;
    return TRUE;
}

// Holds a suite for the length of a scope, so the early returns in the callbacks still release it.
// A null basic pointer or a failed acquire leaves suite null, which callers test before using the
// arrow operator.
template <typename Suite>
struct Acquired {
    Acquired(const SPBasicSuite* b, const char* n, int32_t v) : basic(b), name(n), version(v) {
        const void* table = nullptr;
        if (basic && basic->AcquireSuite(name, version, &table) == kSPNoError) suite = static_cast<const Suite*>(table);
    }
    ~Acquired() {
        // A non-null suite implies that basic was non-null, so no second check is needed. The
        // release must name the same suite and version as the acquire.
        if (suite && !keep) basic->ReleaseSuite(name, version);
    }
    const Suite* operator->() const { return suite; }

    const SPBasicSuite* basic;
    // The pointer is stored, not the text, so the string must outlive this object.
    const char* name;
    int32_t version;
    const Suite* suite = nullptr;
    bool keep = false;
};

// Relies on a variable called basic of type AEIO_BasicData* at the place of use. GPMain_IO has
// none and builds Acquired from its suite pointer directly.
#define ACQUIRE(var, Type, name, version) Acquired<Type> var(basic->pica_basicP, name, version)

// Four channels of 4, 2 or 1 bytes. Whatever is neither ARGB128 nor ARGB64, PF_PixelFormat_INVALID
// included, counts as 4.
size_t pixelSize(PF_PixelFormat format) {
    return format == PF_PixelFormat_ARGB128 ? 16 : format == PF_PixelFormat_ARGB64 ? 8 : 4;
}

// Row drawing: the pattern the tests expect (see aftereffects_host_test.cpp).
struct DrawContext {
    // The host's world, or the temporary one when drawThroughTempWorld is set.
    PF_EffectWorld* world;
    PF_PixelFormat format;
    // Carried along so that drawRow can reach the abort callback.
    const AEIO_DrawSparseFramePB* pb;
};

// Fills row y of the context's world; calls for different rows write to separate memory and need
// no lock. The pixel at x 3, y 2 becomes {255, 3, 2, 7} in 8 bits, {32768, 300, 200, 7} in 16 bits
// and {1.0, 0.03, 0.02, 0.5} in float. A non-zero return reports an error for the row.
A_Err drawRow(void* refcon, A_long thread, A_long y, A_long) {
    auto* c = static_cast<DrawContext*>(refcon);
    if (thread >= 0 && thread < kestrix::fixture::kMaxThreads) {
        // The counts are atomic because the waiting thread below reads those of other threads.
        // threadOf is plain and relies on an index belonging to one thread at a time. An index
        // outside 0 to 63 is not counted, but its row is still drawn.
        ++control.rows[thread];
        control.threadOf[thread] = std::this_thread::get_id();
    }
    // Steps by rowbytes, not by width, because rows may carry padding: with 48 bytes per row, row
    // 2 starts at byte 96. The 64-bit product keeps large worlds from overflowing.
    char* row = static_cast<char*>(c->world->data) + int64_t(y) * c->world->rowbytes;
    for (A_long x = 0; x < c->world->width; ++x) {
        if (c->format == PF_PixelFormat_ARGB32) {
            // The casts keep the low 8 bits, so the pattern repeats every 256 pixels: x 256 gives
            // 0 again.
            const PF_Pixel8 p = {255, A_u_char(x), A_u_char(y), 7};
            std::memcpy(row + x * sizeof p, &p, sizeof p);
        } else if (c->format == PF_PixelFormat_ARGB64) {
            // A value16 of 0 means "not set", so it cannot be used to ask for a red sample of 0.
            // The cast wraps at 65536: x 656 gives 65600, stored as 64.
            const PF_Pixel16 p = {32768, A_u_short(control.value16 ? control.value16 : x * 100), A_u_short(y * 100), 7};
            std::memcpy(row + x * sizeof p, &p, sizeof p);
        } else {
            const PF_PixelFloat p = {1.0f, float(x) / 100.0f, float(y) / 100.0f, 0.5f};
            std::memcpy(row + x * sizeof p, &p, sizeof p);
        }
    }
    // The count was raised above, so 1 means this is the first row of thread 0. Holding it here
    // gives another thread time to take a row; the deadline lets a host that runs everything on
    // one thread go on after five seconds.
    if (control.waitForHelper && thread == 0 && control.rows[0] == 1) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto helped = [] {
            // Starts at 1 because index 0 is the thread doing the waiting.
            for (int t = 1; t < kestrix::fixture::kMaxThreads; ++t)
                if (control.rows[t] > 0) return true;
            return false;
        };
        while (!helped() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (control.rowDelayMicroseconds)
        std::this_thread::sleep_for(std::chrono::microseconds(control.rowDelayMicroseconds));
    // Tested after the pixels are written, so the failing row is drawn all the same. The default
    // of -1 matches no row.
    if (y == control.failRow) return A_Err_GENERIC;
    // Only thread 0 asks, which keeps the plain abortAnswer field to a single writer. The first
    // non-zero answer is kept for the test, and the current answer becomes the row's result.
    if (thread == 0 && c->pb && c->pb->inter.abort0 && c->pb->inter.refcon) {
        const A_Err answer = c->pb->inter.abort0(c->pb->inter.refcon);
        if (answer && !control.abortAnswer) control.abortAnswer = answer;
        return answer;
    }
    return A_Err_NONE;
}

// Stores what the host passes back so a test can compare it with what was registered: GPMain_IO
// gives the basic suite pointer as the death refcon.
A_Err deathHook(AEGP_GlobalRefcon global, AEGP_DeathRefcon refcon) {
    control.deathHookCalled = true;
    control.deathGlobalRefcon = global;
    control.deathRefcon = refcon;
    return control.deathHookResult;
}

// Copies a handle's bytes into a new handle.
A_Err copyHandle(const AEGP_MemorySuite1* mem, AEGP_MemHandle from, const char* what, AEGP_MemHandle* to) {
    AEGP_MemSize size = 0;
    A_Err e = mem->AEGP_GetMemHandleSize(from, &size);
    // The copy is allocated under pluginId, whoever made the source handle.
    if (!e) e = mem->AEGP_NewMemHandle(pluginId, what, size, AEGP_MemFlag_CLEAR, to);
    void *src = nullptr, *dst = nullptr;
    if (!e) e = mem->AEGP_LockMemHandle(from, &src);
    if (!e) e = mem->AEGP_LockMemHandle(*to, &dst);
    if (!e) std::memcpy(dst, src, size_t(size));
    // Both pointers start null, so only a lock that yielded memory is undone, also when a later
    // step failed.
    if (src) mem->AEGP_UnlockMemHandle(from);
    if (dst) mem->AEGP_UnlockMemHandle(*to);
    return e;
}

// A flat copy of a spec's options, got through the IO suite of its kind.
template <typename IoSuite, typename Spec>
A_Err flatCopy(AEIO_BasicData* basic, const char* ioName, int32_t ioVersion, A_Err (*IoSuite::*get)(Spec, void**),
               Spec spec, AEIO_Handle* flat) {
    ACQUIRE(mem, AEGP_MemorySuite1, kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    Acquired<IoSuite> io(basic->pica_basicP, ioName, ioVersion);
    if (!mem.suite || !io.suite) return PF_Err_BAD_CALLBACK_PARAM;
    void* options = nullptr;
    // get points to a member of the suite table that is itself a function pointer. It is read from
    // the acquired table and then called, which lets one template serve both the input and the
    // output suite.
    A_Err e = (io.suite->*get)(spec, &options);
    // A spec without options returns success and leaves *flat as the caller set it.
    if (e || !options) return e;
    // The flat form is byte for byte the options block, which is why inflateOptions is a plain
    // copy too.
    return copyHandle(mem.suite, static_cast<AEGP_MemHandle>(options), "Flat Options", flat);
}

extern "C" {

// Builds a 64-byte options block, applies the requested misbehaviour, describes the footage and
// attaches the block to the spec. The path is used only when leaveFileOpen is set; the footage
// size comes from the control block.
A_Err initInSpecFromFile(AEIO_BasicData* basic, const A_UTF16Char* path, AEIO_InSpecH inH) {
    ACQUIRE(mem, AEGP_MemorySuite1, kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    ACQUIRE(io, AEGP_IOInSuite5, kAEGPIOInSuite, kAEGPIOInSuiteVersion5);
    if (!mem.suite || !io.suite) return PF_Err_BAD_CALLBACK_PARAM;
    // The destructor reads this flag, so setting it before the first allocation makes the later
    // returns keep the suite as well.
    mem.keep = control.keepSuite;
    AEGP_MemHandle options = nullptr;
    A_Err e = mem->AEGP_NewMemHandle(control.useEntryId ? entryId : pluginId, "Fixture Options", 64,
                                     AEGP_MemFlag_CLEAR, &options);
    // Recorded before the return, so a test can also see a refused allocation.
    control.lastAllocation = e;
    if (e) return e;
    void* bytes = nullptr;
    e = mem->AEGP_LockMemHandle(options, &bytes);
    // The handle is not attached to the spec yet, so it has to be freed here. A lock that succeeds
    // but yields null is reported as A_Err_ALLOC.
    if (e || !bytes) {
        mem->AEGP_FreeMemHandle(options);
        return e ? e : A_Err_ALLOC;
    }
    static const unsigned char zero[64] = {};
    // Must run before byte 0 is set below, or the comparison would always fail.
    control.handleWasZero = std::memcmp(bytes, zero, 64) == 0;
    // Makes the block differ from a freshly cleared one, so a real copy can be told from an empty
    // handle.
    static_cast<unsigned char*>(bytes)[0] = 1;
    if (!control.leaveLocked) mem->AEGP_UnlockMemHandle(options);

    AEGP_MemHandle other = nullptr;
    // The local variable holds the only reference, and the allocations below overwrite it, so
    // nothing in the module can free this handle later.
    if (control.leakHandle) mem->AEGP_NewMemHandle(pluginId, "Leaked", 16, AEGP_MemFlag_CLEAR, &other);
    if (control.keepLocked && !mem->AEGP_NewMemHandle(pluginId, "Kept Locked", 24, AEGP_MemFlag_CLEAR, &other)) {
        void* p = nullptr;
        mem->AEGP_LockMemHandle(other, &p);
    }
    // Freed again within this block, so this probe does not add to the handles left over by the
    // switches above.
    if (!mem->AEGP_NewMemHandle(pluginId, "Uncleared", 8, AEGP_MemFlag_NONE, &other)) {
        void* p = nullptr;
        mem->AEGP_LockMemHandle(other, &p);
        control.unclearedWasZero = std::memcmp(p, zero, 8) == 0;
        mem->AEGP_UnlockMemHandle(other);
        mem->AEGP_FreeMemHandle(other);
    }
    // The file handle goes into the control block, where the test can reach it. A failed open
    // stores INVALID_HANDLE_VALUE, not null.
    if (control.leaveFileOpen)
        control.openedFile = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);

    io->AEGP_SetInSpecDepth(inH, AEIO_Depth_32);
    io->AEGP_SetInSpecDimensions(inH, control.footageWidth, control.footageHeight);
    // A value of 0 over a scale of 100 is zero seconds, fitting the still that the module
    // registers as.
    const A_Time duration = {0, 100};
    io->AEGP_SetInSpecDuration(inH, &duration);
    void* old = nullptr;
    // From here the spec carries the handle, and disposeInSpec gets it back from there to free it.
    io->AEGP_SetInSpecOptionsHandle(inH, options, &old);
    return A_Err_NONE;
}

// A spec that has no options handle counts as success.
A_Err disposeInSpec(AEIO_BasicData* basic, AEIO_InSpecH inH) {
    ACQUIRE(mem, AEGP_MemorySuite1, kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    ACQUIRE(io, AEGP_IOInSuite5, kAEGPIOInSuite, kAEGPIOInSuiteVersion5);
    if (!mem.suite || !io.suite) return PF_Err_BAD_CALLBACK_PARAM;
    void* options = nullptr;
    A_Err e = io->AEGP_GetInSpecOptionsHandle(inH, &options);
    if (!e && options) e = mem->AEGP_FreeMemHandle(static_cast<AEGP_MemHandle>(options));
    return e;
}

A_Err flattenOptions(AEIO_BasicData* basic, AEIO_InSpecH inH, AEIO_Handle* flat) {
    return flatCopy(basic, kAEGPIOInSuite, kAEGPIOInSuiteVersion5, &AEGP_IOInSuite5::AEGP_GetInSpecOptionsHandle, inH,
                    flat);
}

// Copies flat and attaches the copy, so the caller's handle is neither kept nor freed. A null flat
// leaves the spec's options alone and succeeds, but missing suites are reported first.
A_Err inflateOptions(AEIO_BasicData* basic, AEIO_InSpecH inH, AEIO_Handle flat) {
    ACQUIRE(mem, AEGP_MemorySuite1, kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    ACQUIRE(io, AEGP_IOInSuite5, kAEGPIOInSuite, kAEGPIOInSuiteVersion5);
    if (!mem.suite || !io.suite) return PF_Err_BAD_CALLBACK_PARAM;
    if (!flat) return A_Err_NONE;
    AEGP_MemHandle options = nullptr;
    A_Err e = copyHandle(mem.suite, flat, "Round Options", &options);
    void* old = nullptr;
    if (!e) e = io->AEGP_SetInSpecOptionsHandle(inH, options, &old);
    return e;
}

A_Err getInSpecInfo(AEIO_BasicData*, AEIO_InSpecH, AEIO_Verbiage* verbiage) {
    std::snprintf(verbiage->type, sizeof verbiage->type, "Fixture");
    std::snprintf(verbiage->sub_type, sizeof verbiage->sub_type, "still");
    return A_Err_NONE;
}

// Draws straight into the host's world, or into a temporary world of the footage size that is then
// copied over. Results go to the control block along the way, so a test can still read them after
// an error.
A_Err drawSparseFrame(AEIO_BasicData* basic, AEIO_InSpecH, const AEIO_DrawSparseFramePB* pb, PF_EffectWorld* wP,
                      AEIO_DrawingFlags*) {
    ACQUIRE(worlds, PF_WorldSuite2, kPFWorldSuite, kPFWorldSuiteVersion2);
    ACQUIRE(iterate, AEGP_IterateSuite1, kAEGPIterateSuite, kAEGPIterateSuiteVersion1);
    ACQUIRE(transform, PF_WorldTransformSuite1, kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1);
    if (!worlds.suite || !iterate.suite || !transform.suite) return PF_Err_BAD_CALLBACK_PARAM;
    // Lets a test compare the calling thread with the ones recorded in threadOf.
    control.drawCaller = std::this_thread::get_id();
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    A_Err e = worlds->PF_GetPixelFormat(wP, &format);
    if (e) return e;
    control.pixelFormat = format;
    control.rowbytes = wP->rowbytes;
    PF_EffectWorld temp;
    // With this fill, a null data pointer after PF_NewWorld must have been written by the host; an
    // untouched one would not be null.
    std::memset(&temp, 0xEE, sizeof temp);
    DrawContext context{wP, format, pb};
    if (control.drawThroughTempWorld) {
        e = worlds->PF_NewWorld(nullptr, control.footageWidth, control.footageHeight, 0, format, &temp);
        control.newWorldResult = e;
        control.newWorldDataNull = temp.data == nullptr;
        if (e) return e;
        context.world = &temp;
    }
    // The context lives on this stack frame, so the row calls have to be finished when this
    // returns.
    e = iterate->AEGP_IterateGeneric(context.world->height, &context, drawRow);
    // Always aims at the host's world, even when the rows went to the temporary one. For 8 pixels
    // of 4 bytes the offset is 32, the first byte after the row's pixels.
    if (control.writePadding) static_cast<char*>(wP->data)[size_t(wP->width) * pixelSize(format)] = 0;
    if (control.drawThroughTempWorld) {
        // Null rectangles copy the whole world. The copy is skipped after a failed row, but the
        // temporary world is disposed of either way, and e keeps the earlier error.
        if (!e) e = transform->copy(nullptr, &temp, wP, nullptr, nullptr);
        if (!control.keepTempWorld) worlds->PF_DisposeWorld(nullptr, &temp);
    }
    return e;
}

// This result asks the host to use its own handling, so the out-parameter is not written.
A_Err synchInSpec(AEIO_BasicData*, AEIO_InSpecH, A_Boolean*) { return AEIO_Err_USE_DFLT_CALLBACK; }

// A stub that writes its out-parameter, which the host must notice.
A_Err getDuration(AEIO_BasicData*, AEIO_InSpecH, A_Time* time) {
    *time = A_Time{1, 1};
    return A_Err_NONE;
}

// Takes over the options already on the spec by copying them, or starts a new 64-byte block.
// Either way the spec ends up with a handle allocated under pluginId.
A_Err initOutputSpec(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_Boolean*) {
    ACQUIRE(mem, AEGP_MemorySuite1, kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    ACQUIRE(io, AEGP_IOOutSuite7, kAEGPIOOutSuite, kAEGPIOOutSuiteVersion7);
    if (!mem.suite || !io.suite) return PF_Err_BAD_CALLBACK_PARAM;
    void* earlier = nullptr;
    // The result is ignored: earlier stays null if the call writes nothing, and that is handled as
    // having no previous options.
    io->AEGP_GetOutSpecOptionsHandle(outH, &earlier);
    AEGP_MemHandle options = nullptr;
    A_Err e = earlier ? copyHandle(mem.suite, static_cast<AEGP_MemHandle>(earlier), "Output Options", &options)
                      : mem->AEGP_NewMemHandle(pluginId, "Output Options", 64, AEGP_MemFlag_CLEAR, &options);
    if (e) return e;
    if (!earlier) {
        void* bytes = nullptr;
        mem->AEGP_LockMemHandle(options, &bytes);
        // Byte 1 is the bit depth; 10 agrees with the radio button that dialogProc selects at the
        // start.
        static_cast<unsigned char*>(bytes)[1] = 10;
        mem->AEGP_UnlockMemHandle(options);
    }
    void* old = nullptr;
    e = io->AEGP_SetOutSpecOptionsHandle(outH, options, &old);
    // The replaced handle is freed only now, because the copy above may have read from it.
    if (old) mem->AEGP_FreeMemHandle(static_cast<AEGP_MemHandle>(old));
    return e;
}

A_Err getFlatOutputOptions(AEIO_BasicData* basic, AEIO_OutSpecH outH, AEIO_Handle* flat) {
    return flatCopy(basic, kAEGPIOOutSuite, kAEGPIOOutSuiteVersion7, &AEGP_IOOutSuite7::AEGP_GetOutSpecOptionsHandle,
                    outH, flat);
}

// Is given the options handle itself and not a spec, so the memory suite is enough. Null is
// accepted.
A_Err disposeOutputOptions(AEIO_BasicData* basic, void* options) {
    ACQUIRE(mem, AEGP_MemorySuite1, kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    if (!mem.suite) return PF_Err_BAD_CALLBACK_PARAM;
    return options ? mem->AEGP_FreeMemHandle(static_cast<AEGP_MemHandle>(options)) : A_Err_NONE;
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        // Selects button 4 in the group 3 to 6, which stands for 10 bits, whatever depth the
        // options hold.
        CheckRadioButton(dialog, 3, 6, 4);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        static const A_long depths[] = {8, 10, 12, 16};
        // Button identifiers run from 3, so button 5 picks depths[2], which is 12. The choice is
        // recorded on Cancel too, but userOptionsDialog stores it in the options only after OK.
        for (int id = 3; id <= 6; ++id)
            if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) control.dialogBitDepth = depths[id - 3];
        // The button identifier becomes the return value of DialogBoxParamW.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Edits the options in place through the locked pointer, so no call to set the handle is needed.
// The lock is held while the modal dialog runs.
A_Err userOptionsDialog(AEIO_BasicData* basic, AEIO_OutSpecH outH, const PF_EffectWorld*, A_Boolean* interacted) {
    ACQUIRE(mem, AEGP_MemorySuite1, kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    ACQUIRE(io, AEGP_IOOutSuite7, kAEGPIOOutSuite, kAEGPIOOutSuiteVersion7);
    ACQUIRE(utility, AEGP_UtilitySuite11, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11);
    if (!mem.suite || !io.suite || !utility.suite) return PF_Err_BAD_CALLBACK_PARAM;
    void* options = nullptr;
    void* bytes = nullptr;
    A_Err e = io->AEGP_GetOutSpecOptionsHandle(outH, &options);
    if (!e && options) e = mem->AEGP_LockMemHandle(static_cast<AEGP_MemHandle>(options), &bytes);
    // Without options no dialog appears, and *interacted keeps the caller's value.
    if (e || !bytes) return e;
    HWND owner = nullptr;
    utility->AEGP_GetMainHWND(&owner);
    const INT_PTR result = DialogBoxParamW(moduleInstance, u"OUTDIALOG", owner, dialogProc, 0);
    // Anything but IDOK, including a dialog that could not be created, leaves the options
    // unchanged and reports no interaction.
    if (result == IDOK) static_cast<unsigned char*>(bytes)[1] = static_cast<unsigned char>(control.dialogBitDepth);
    *interacted = result == IDOK;
    mem->AEGP_UnlockMemHandle(static_cast<AEGP_MemHandle>(options));
    return A_Err_NONE;
}

A_Err getOutputInfo(AEIO_BasicData*, AEIO_OutSpecH, AEIO_Verbiage* verbiage) {
    std::snprintf(verbiage->type, sizeof verbiage->type, "Fixture output");
    verbiage->sub_type[0] = 0;
    return A_Err_NONE;
}

A_Err getDepths(AEIO_BasicData*, AEIO_OutSpecH, AEIO_SupportedDepthFlags* which) {
    *which = AEIO_SupportedDepthFlags_DEPTH_24 | AEIO_SupportedDepthFlags_DEPTH_32 |
             AEIO_SupportedDepthFlags_DEPTH_48 | AEIO_SupportedDepthFlags_DEPTH_64;
    return A_Err_NONE;
}

// Writes the world's pixels, row after row without padding, to the output's file.
A_Err outputFrame(AEIO_BasicData* basic, AEIO_OutSpecH outH, const PF_EffectWorld* wP) {
    ACQUIRE(mem, AEGP_MemorySuite1, kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    ACQUIRE(io, AEGP_IOOutSuite7, kAEGPIOOutSuite, kAEGPIOOutSuiteVersion7);
    ACQUIRE(worlds, PF_WorldSuite2, kPFWorldSuite, kPFWorldSuiteVersion2);
    if (!mem.suite || !io.suite || !worlds.suite) return PF_Err_BAD_CALLBACK_PARAM;
    AEGP_MemHandle pathH = nullptr;
    A_Err e = io->AEGP_GetOutSpecFilePath(outH, &pathH);
    if (e) return e;
    // A successful call may still give no path, which is answered with its own error code.
    if (!pathH) return AEIO_Err_NO_FILE;
    void* path = nullptr;
    mem->AEGP_LockMemHandle(pathH, &path);
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    worlds->PF_GetPixelFormat(wP, &format);
    // CREATE_ALWAYS empties an existing file, so a second frame to the same path replaces the
    // first.
    HANDLE file = CreateFileW(static_cast<LPCWSTR>(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    e = file == INVALID_HANDLE_VALUE ? A_Err(AEIO_Err_WRITE_FAILED) : A_Err(A_Err_NONE);
    // Counts only the pixels, not the padding: 8 pixels of 8 bytes make 64, whatever rowbytes
    // says.
    const DWORD rowBytes = DWORD(size_t(wP->width) * pixelSize(format));
    // Testing e first also skips the loop when the file did not open.
    for (A_long y = 0; !e && y < wP->height; ++y) {
        DWORD written = 0;
        const char* row = static_cast<const char*>(wP->data) + int64_t(y) * wP->rowbytes;
        // A short write counts as a failure even if WriteFile reports success.
        if (!WriteFile(file, row, rowBytes, &written, nullptr) || written != rowBytes) e = AEIO_Err_WRITE_FAILED;
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // The path handle is this function's to free, and this point is reached after write errors
    // too.
    mem->AEGP_UnlockMemHandle(pathH);
    mem->AEGP_FreeMemHandle(pathH);
    return e;
}

// Tries the suites named in the control block. Slots without a name are skipped, so used slots
// need not be adjacent.
A_Err idle(AEIO_BasicData* basic, AEIO_ModuleSignature, AEIO_IdleFlags*) {
    for (kestrix::fixture::SuiteProbe& probe : control.probes) {
        if (!probe.name) continue;
        const void* suite = nullptr;
        probe.result = basic->pica_basicP->AcquireSuite(probe.name, probe.version, &suite);
        // Kept apart from the result, so a test can notice an error that comes with a table or a
        // success without one.
        probe.gotSuite = suite != nullptr;
        if (suite) basic->pica_basicP->ReleaseSuite(probe.name, probe.version);
    }
    return A_Err_NONE;
}

A_Err numAuxFiles(AEIO_BasicData*, AEIO_InSpecH, A_long* files) {
    *files = 0;
    return A_Err_NONE;
}

// Judges by the name alone and does not open the file. At least one character must precede the
// extension: "a.fix" passes, ".fix" does not. The match is case-sensitive, so "a.FIX" is refused.
A_Err verifyFileImportable(AEIO_BasicData*, AEIO_ModuleSignature, const A_UTF16Char* path, A_Boolean* importable) {
    size_t n = 0;
    while (path[n]) ++n;
    *importable = n > 4 && path[n - 4] == u'.' && path[n - 3] == u'f' && path[n - 2] == u'i' && path[n - 1] == u'x';
    return A_Err_NONE;
}

}  // extern "C"

// The properties lie back to back as the host reads them. The character arrays are sized in
// multiples of four, so the next property starts aligned even when the stated length is shorter,
// such as 15 in 16 bytes.
struct FixturePiPL {
    PIPropertyList list;
    PIProperty kind;
    int32_t kindValue;
    PIProperty name;
    char nameValue[8];
    PIProperty category;
    char categoryValue[16];
    PIProperty version;
    int32_t versionValue;
    PIProperty code;
    char codeValue[12];
};

// The count of 5 must match the properties that follow. Name and category begin with a length
// byte: 7 plus one gives the stated 8, and 14 plus one gives 15. The code entry is a C string,
// nine characters and a terminator, and must equal the name of the exported entry point.
const FixturePiPL pipl = {
    {kPIPropertiesVersion, 5},
    {PIAdobeVendorID, PIKindProperty, 0, 4},
    PIAEGeneralPluginKind,
    {PIAdobeVendorID, PINameProperty, 0, 8},
    {7, 'F', 'i', 'x', 't', 'u', 'r', 'e'},
    {PIAdobeVendorID, PICategoryProperty, 0, 15},
    {14, 'G', 'e', 'n', 'e', 'r', 'a', 'l', ' ', 'P', 'l', 'u', 'g', 'i', 'n'},
    {PIAdobeVendorID, PIVersionProperty, 0, 4},
    0x00010000,
    {PIAdobeVendorID, PIWin64X86CodeProperty, 0, 10},
    "GPMain_IO",
};

// The dialog's name here must match the one userOptionsDialog passes to DialogBoxParamW.
const KESTRIX_RESOURCE resources[] = {
    {kPIPLResourceType, MAKEINTRESOURCEW(kPIPLResourceID), &pipl, sizeof pipl},
    {RT_DIALOG, u"OUTDIALOG", &kestrix::fixture::optionsDialog, sizeof kestrix::fixture::optionsDialog},
};

}  // namespace

KESTRIX_DEFINE_IMAGE(DllMain, resources)

FIXTURE_EXPORT kestrix::fixture::FixtureControl* FixtureControlBlock() { return &control; }

// Registers the death hook, then the file module, then the plug-in itself; the first error skips
// the remaining steps and is returned.
FIXTURE_EXPORT A_Err GPMain_IO(SPBasicSuite* pica, A_long, A_long, AEGP_PluginID id, AEGP_GlobalRefcon*) {
    entryId = pluginId = id;
    // Stored before the null check, so a test can see what the host passed even if the entry point
    // refuses it.
    control.entryBasicSuite = pica;
    if (!pica) return PF_Err_BAD_CALLBACK_PARAM;
    Acquired<AEGP_RegisterSuite6> reg(pica, kAEGPRegisterSuite, kAEGPRegisterSuiteVersion6);
    Acquired<AEGP_UtilitySuite11> utility(pica, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11);
    if (!reg.suite || !utility.suite) return PF_Err_BAD_CALLBACK_PARAM;
    A_Err e = reg->AEGP_RegisterDeathHook(id, deathHook, pica);

    // Locals, overwritten once registered: the host must have taken copies.
    AEIO_ModuleInfo info;
    std::memset(&info, 0, sizeof info);
    info.sig = SP_FOURCC('F', 'i', 'x', 't');
    std::snprintf(info.name, sizeof info.name, "Fixture");
    info.flags = AEIO_MFlag_INPUT | AEIO_MFlag_OUTPUT | AEIO_MFlag_FILE | AEIO_MFlag_STILL;
    info.max_width = info.max_height = 0x7FFFFFFF;
    info.num_filetypes = 1;
    info.num_extensions = 1;
    info.create_kind.mac = {uint32_t(SP_FOURCC('F', 'I', 'X', ' ')), 0x20202020};
    // Copies exactly four characters, without a terminator. The extension has to agree with the
    // one verifyFileImportable accepts.
    std::memcpy(info.create_ext.ext.extension, ".fix", 4);
    // The file type goes first and the extension after it, one of each as the two counts above
    // say.
    info.read_kinds[0] = info.create_kind;
    info.read_kinds[1] = info.create_ext;
    AEIO_FunctionBlock4 table;
    // Callbacks that are not assigned below stay null, which tells the host that the module does
    // not provide them.
    std::memset(&table, 0, sizeof table);
    table.AEIO_InitInSpecFromFile = initInSpecFromFile;
    table.AEIO_DisposeInSpec = disposeInSpec;
    table.AEIO_FlattenOptions = flattenOptions;
    table.AEIO_InflateOptions = inflateOptions;
    table.AEIO_SynchInSpec = synchInSpec;
    table.AEIO_GetInSpecInfo = getInSpecInfo;
    table.AEIO_DrawSparseFrame = drawSparseFrame;
    table.AEIO_GetDuration = getDuration;
    table.AEIO_InitOutputSpec = initOutputSpec;
    table.AEIO_GetFlatOutputOptions = getFlatOutputOptions;
    table.AEIO_DisposeOutputOptions = disposeOutputOptions;
    table.AEIO_UserOptionsDialog = userOptionsDialog;
    table.AEIO_GetOutputInfo = getOutputInfo;
    table.AEIO_OutputFrame = outputFrame;
    table.AEIO_Idle = idle;
    table.AEIO_GetDepths = getDepths;
    table.AEIO_NumAuxFiles = numAuxFiles;
    table.AEIO_VerifyFileImportable = verifyFileImportable;
    if (!e) e = reg->AEGP_RegisterIO(id, nullptr, &info, &table);
    if (!e) e = utility->AEGP_RegisterWithAEGP(&globalRefcon, "Fixture", &pluginId);
    std::memset(&info, 0xEE, sizeof info);
    std::memset(&table, 0, sizeof table);
    return e;
}
