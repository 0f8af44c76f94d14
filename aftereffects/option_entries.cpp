/*
 * Moves options records between the host's specs, flat copies and the output dialog. The entries
 * do their host work inside moduleCall, which receives kFailure for anything thrown. A new handle
 * stays in an OwnedHandle until the host or the caller has taken it, and is released only then, so
 * an early return does not leak it. Locks live in inner blocks that end before a handle is handed
 * over.
 */
#include "aftereffects/option_entries.h"

#include <cstring>

#include "aftereffects/depth_codes.h"
#include "aftereffects/descriptions.h"
#include "aftereffects/host_suites.h"
#include "aftereffects/options_record.h"
#include "aftereffects/output_dialog.h"
#include "aftereffects/spec_access.h"

namespace kestrix::aftereffects {

namespace {

// Whatever is thrown here is an allocation failing.
constexpr A_Err kFailure = A_Err_ALLOC;

// A lock may give no data and still report no error; A_Err_ALLOC then stops the caller from
// returning success without a result.
A_Err lockFailure(const HandleLock& lock) { return lock.result() != A_Err_NONE ? lock.result() : A_Err_ALLOC; }

// A new handle with the bytes of `source`; the host's first error.
A_Err flattenHandle(HostSuites& suites, AEGP_MemHandle source, AEIO_Handle* flat) {
    const AEGP_MemorySuite1& memory = suites.memory();
    AEGP_MemSize size = 0;
    // The copy takes the source's own size, whatever it is; inflateOptions is where a flat copy of
    // the wrong size is dealt with.
    if (const A_Err err = memory.AEGP_GetMemHandleSize(source, &size)) return err;
    A_Err err = A_Err_NONE;
    OwnedHandle copy(memory, newHandle(memory, kFlatOptionsWhat, size, &err));
    if (!copy.get()) return err;
    {
        // Both locks end with this block, so the copy is unlocked by the time the caller receives
        // it.
        const HandleLock from(memory, source);
        const HandleLock to(memory, copy.get());
        if (!from.data()) return lockFailure(from);
        if (!to.data()) return lockFailure(to);
        std::memcpy(to.data(), from.data(), size);
    }
    *flat = copy.release();
    return A_Err_NONE;
}

// A new handle with the in-spec's or out-spec's options, when it has any.
template <typename Spec>
A_Err flattenSpec(AEIO_BasicData* basic_dataP, Spec spec, AEIO_Handle* flat) {
    return moduleCall(basic_dataP, kFailure, [&](HostSuites& suites) -> A_Err {
        if (!flat) return PF_Err_BAD_CALLBACK_PARAM;
        A_Err err;
        const AEGP_MemHandle options = specOptions(suites, spec, err);
        // A spec without options is no error: A_Err_NONE is returned and *flat is not written, so
        // the caller must have set it beforehand to tell the cases apart.
        if (err != A_Err_NONE || !options) return err;
        return flattenHandle(suites, options, flat);
    });
}

// The record of an in-spec or out-spec described when it can be read; the host's result of reading it.
template <typename Spec>
A_Err describeSpec(HostSuites& suites, Spec spec, AEIO_Verbiage& verbiage,
                   void (*describe)(const DpxOptionsRecord*, AEIO_Verbiage&)) {
    const SpecRecord record(suites, spec);
    if (record.status() == A_Err_NONE) describe(record.get(), verbiage);
    return record.status();
}

// Only these two texts are emptied; the rest of the structure stays as the host passed it.
void clearTexts(AEIO_Verbiage& verbiage) {
    verbiage.type[0] = 0;
    verbiage.sub_type[0] = 0;
}

}  // namespace

A_Err flattenOptions(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, AEIO_Handle* flat_optionsPH) {
    return flattenSpec(basic_dataP, inH, flat_optionsPH);
}

A_Err getFlatOutputOptions(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, AEIO_Handle* optionsH) {
    return flattenSpec(basic_dataP, outH, optionsH);
}

// The flat handle is only read and remains the caller's. The in-spec gets a separate handle of
// exactly kOptionsRecordSize bytes.
A_Err inflateOptions(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, AEIO_Handle flat_optionsH) {
    return moduleCall(basic_dataP, kFailure, [&](HostSuites& suites) -> A_Err {
        // With nothing to inflate, the in-spec keeps the options it has and the call succeeds.
        if (!flat_optionsH) return A_Err_NONE;
        const AEGP_MemorySuite1& memory = suites.memory();
        AEGP_MemSize size = 0;
        if (const A_Err err = memory.AEGP_GetMemHandleSize(flat_optionsH, &size)) return err;
        A_Err err = A_Err_NONE;
        OwnedHandle round(memory, newHandle(memory, kRoundOptionsWhat, kOptionsRecordSize, &err));
        if (!round.get()) return err;
        {
            const HandleLock to(memory, round.get());
            if (!to.data()) return lockFailure(to);
            // Only an exact size is trusted as a record. A flat copy of 64 bytes is taken as it
            // is, while one of 63 or 128 bytes gives the placeholders instead of a partial or
            // foreign record.
            if (size == kOptionsRecordSize) {
                const HandleLock from(memory, flat_optionsH);
                if (!from.data()) return lockFailure(from);
                std::memcpy(to.data(), from.data(), kOptionsRecordSize);
            } else {
                *to.as<DpxOptionsRecord>() = inputPlaceholders();
            }
        }
        void* previous = nullptr;  // the host's; left alone
        // Ownership changes hands only if this succeeds. On failure the new handle is still held
        // by `round` and goes with it.
        if (const A_Err set = suites.ioIn().AEGP_SetInSpecOptionsHandle(inH, round.get(), &previous)) return set;
        round.release();
        return A_Err_NONE;
    });
}

A_Err getInSpecInfo(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, AEIO_Verbiage* verbiageP) {
    return moduleCall(basic_dataP, kFailure, [&](HostSuites& suites) -> A_Err {
        if (!verbiageP) return PF_Err_BAD_CALLBACK_PARAM;
        clearTexts(*verbiageP);  // empty on every way out
        return describeSpec(suites, inH, *verbiageP, describeInputOptions);
    });
}

// Gives the out-spec a new handle that carries over the earlier options, or the defaults when
// there are none to read.
A_Err initOutputSpec(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, A_Boolean*) {
    return moduleCall(basic_dataP, kFailure, [&](HostSuites& suites) -> A_Err {
        const AEGP_MemorySuite1& memory = suites.memory();
        A_Err status = A_Err_NONE;
        OwnedHandle options(memory, newHandle(memory, kOutputOptionsWhat, kOptionsRecordSize, &status));
        if (!options.get()) return status;
        {
            const HandleLock to(memory, options.get());
            if (!to.data()) return lockFailure(to);
            // The lookup's result is not needed, since a null handle leads to the defaults
            // whatever the reason for it.
            A_Err ignored;
            const AEGP_MemHandle earlier = specOptions(suites, outH, ignored);
            AEGP_MemSize size = 0;
            // A failure here does not stop the set-up: the defaults are attached first, and the
            // error is returned at the very end through `status`.
            if (earlier) status = memory.AEGP_GetMemHandleSize(earlier, &size);
            const HandleLock from(memory, earlier && status == A_Err_NONE ? earlier : nullptr);
            // At most one record is copied, so an earlier handle of 100 bytes gives its first 64
            // and cannot overrun the new one.
            if (from.data()) std::memcpy(to.data(), from.data(), size < kOptionsRecordSize ? size : kOptionsRecordSize);
            else *to.as<DpxOptionsRecord>() = outputDefaults();  // none earlier, or none readable
        }
        void* previous = nullptr;
        if (const A_Err set = suites.ioOut().AEGP_SetOutSpecOptionsHandle(outH, options.get(), &previous)) return set;
        options.release();
        // The old handle is freed only once the new one is attached, and after the block above has
        // ended the lock on the earlier options.
        if (previous) memory.AEGP_FreeMemHandle(static_cast<AEGP_MemHandle>(previous));
        return status;
    });
}

A_Err disposeOutputOptions(AEIO_BasicData* basic_dataP, void* optionsPV) {
    // Nothing to free counts as success, without asking for the host's suites.
    if (!optionsPV) return A_Err_NONE;
    return moduleCall(basic_dataP, kFailure, [&](HostSuites& suites) -> A_Err {
        return suites.memory().AEGP_FreeMemHandle(static_cast<AEGP_MemHandle>(optionsPV));
    });
}

A_Err userOptionsDialog(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, const PF_EffectWorld*,
                        A_Boolean* user_interacted0) {
    return moduleCall(basic_dataP, kFailure, [&](HostSuites& suites) -> A_Err {
        const SpecRecord record(suites, outH);
        A_Err status = record.status();
        DpxOptionsRecord* r = record.get();
        // Without a readable record the dialog is not shown, and *user_interacted0 is then left
        // unwritten.
        if (status == A_Err_NONE && r) status = runOutputDialog(suites, *r, user_interacted0);
        // Deeper than 8 bits needs a 16-bit render, whether or not the dialog changed it.
        if (r && r->bitDepth > 8) {
            const AEGP_IOOutSuite7& io = suites.ioOut();
            A_short depth = 0;
            io.AEGP_GetOutSpecDepth(outH, &depth);
            const A_short raised = sixteenBitDepth(depth);
            // The out-spec is written only when the depth code really changes; one that already
            // has the raised code is left alone.
            if (raised != depth) status = io.AEGP_SetOutSpecDepth(outH, raised);
        }
        return status;
    });
}

A_Err getOutputInfo(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, AEIO_Verbiage* verbiageP) {
    return moduleCall(basic_dataP, kFailure, [&](HostSuites& suites) -> A_Err {
        if (!verbiageP) return PF_Err_BAD_CALLBACK_PARAM;
        clearTexts(*verbiageP);  // empty on every way out
        const AEGP_MemHandle pathHandle = specPath(suites, outH);
        const HostPath path(suites.memory(), pathHandle);  // freed; its text is not needed
        // A missing path is reported before the options are read, so the host gets this error
        // together with the emptied texts.
        if (!pathHandle) return AEIO_Err_NO_FILE;
        return describeSpec(suites, outH, *verbiageP, describeOutputOptions);
    });
}

}  // namespace kestrix::aftereffects
