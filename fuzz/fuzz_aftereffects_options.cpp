// Fuzz target: the options records of Kestrix.aex through the simulated After
// Effects, taken from the input. Input side: a flat record of any size
// inflated into an in-spec, described, flattened and inflated again. Output
// side: an earlier record of any size (or none) taken by a new out-spec,
// described, changed in the options dialog by actions the input picks,
// flattened and taken by another out-spec. It aborts when an entry fails,
// a record differs from what the module documents, a description does not
// match its record, a record repaired once changes on a second round, the
// dialog changes more than it may, or the host finds anything left behind.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/dialog_script.h"
#include "fuzz/host_input.h"
#include "fuzz/input_bytes.h"
#include "fuzz/options_record_bytes.h"
#include "hosts/aftereffects/aftereffects_host.h"
#include "plugin_common/packing_names.h"

namespace {

constexpr const char* kTarget = "fuzz_aftereffects_options";

namespace ae = kestrix::host::aftereffects;
using kestrix::fuzz::InputBytes;
using Bytes = std::vector<uint8_t>;

std::string gStep;

[[noreturn]] void fail(const std::string& what, const std::vector<std::string>& problems = {}) {
    std::fprintf(stderr, "%s: %s (%s)\n", kTarget, what.c_str(), gStep.c_str());
    for (const std::string& p : problems) std::fprintf(stderr, "  problem: %s\n", p.c_str());
    std::abort();
}

void expectZero(A_Err result, const char* entry) {
    if (result != 0) fail(std::string(entry) + " returned " + std::to_string(result));
}

void checkHost(ae::AfterEffectsHost& host) {
    const std::vector<std::string> problems = host.problems();
    if (!problems.empty()) fail("host check failed", problems);
}

std::string hex(const std::optional<Bytes>& bytes) {
    if (!bytes) return "none";
    std::string s;
    for (uint8_t b : *bytes) {
        char h[4];
        std::snprintf(h, sizeof h, "%02x", b);
        s += h;
    }
    return s;
}

void expectRecord(const std::optional<Bytes>& got, const Bytes& want, const char* what) {
    if (!got || *got != want) fail(std::string(what) + ": " + hex(got) + ", expected " + hex(want));
}

std::string inputText(const Bytes& r) {
    return std::to_string(unsigned(r[1])) + "-bit, " + kestrix::plugin::packingName(r[2]) + ", " +
           (r[3] ? "Big Endian" : "Little Endian");
}

std::string outputText(const Bytes& r) {
    const bool plain = r[1] == 8 || r[1] == 16;
    return std::to_string(unsigned(r[1])) + "-bit\n" + (plain ? "" : kestrix::plugin::packingName(r[2])) +
           (!plain && r[3] ? ", " : "") + (r[3] ? "Big Endian" : "");
}

// A record of the input's picking: mostly 64 bytes, some other sizes, some near-valid.
std::optional<Bytes> pickRecord(InputBytes& in) {
    const size_t sizes[] = {64, 64, 64, 64, 0, 1, 4, 63, 65, 128, 1000};
    const uint32_t kind = in.below(12);
    if (kind == 11) return std::nullopt;
    Bytes r = in.fill(sizes[kind]);
    if (in.flag() && r.size() >= 4) {  // near a valid record: marker 1, a real depth and packing
        const uint8_t depths[] = {8, 10, 12, 16};
        r[0] = 1;
        r[1] = in.pick(depths);
        r[2] = uint8_t(in.below(4));
        r[3] = uint8_t(in.below(2));
        for (size_t i = 4; i < r.size(); ++i) r[i] = in.flag() ? 0 : r[i];
    }
    return r;
}

// The record an in-spec gets from a flat copy.
Bytes inflated(const Bytes& flat) { return flat.size() == 64 ? flat : kestrix::fuzz::optionsRecord(111, 3, 0); }

// The record a new out-spec makes from an earlier one.
Bytes initialised(const std::optional<Bytes>& earlier) {
    if (!earlier) return kestrix::fuzz::optionsRecord(10, 0, 0);
    Bytes r(64, 0);
    for (size_t i = 0; i < 64 && i < earlier->size(); ++i) r[i] = (*earlier)[i];
    return r;
}

// Inflates `flat` into a new in-spec, checks its record and text, and returns its flat copy.
Bytes inputRound(ae::AfterEffectsHost& host, const Bytes& flat) {
    ae::InSpec& in = host.newInSpec();
    expectZero(host.inflateOptions(in, flat), "AEIO_InflateOptions");
    const Bytes want = inflated(flat);
    expectRecord(host.optionsOf(in), want, "the inflated record");
    ae::Verbiage info;
    expectZero(host.getInSpecInfo(in, info), "AEIO_GetInSpecInfo");
    if (info.type != "Kestrix file" || info.subType != inputText(want))
        fail("input text \"" + info.type + "\" / \"" + info.subType + "\" for " + hex(want));
    std::optional<Bytes> flatAgain;
    expectZero(host.flattenOptions(in, flatAgain), "AEIO_FlattenOptions");
    expectRecord(flatAgain, want, "the flattened record");
    expectZero(host.disposeInSpec(in), "AEIO_DisposeInSpec");
    checkHost(host);
    return *flatAgain;
}

// A new out-spec from `earlier`: its record, text and depth; returns its record.
Bytes outputInit(ae::AfterEffectsHost& host, ae::OutSpec& out, const std::optional<Bytes>& earlier) {
    if (earlier) host.attachOptions(out, *earlier);
    expectZero(host.initOutputSpec(out), "AEIO_InitOutputSpec");
    const Bytes want = initialised(earlier);
    expectRecord(host.optionsOf(out), want, "the output record");
    ae::Verbiage info;
    expectZero(host.getOutputInfo(out, info), "AEIO_GetOutputInfo");
    if (info.type != "Kestrix" || info.subType != outputText(want))
        fail("output text \"" + info.type + "\" / \"" + info.subType + "\" for " + hex(want));
    return want;
}

void outputSide(ae::AfterEffectsHost& host, InputBytes& in) {
    const std::optional<Bytes> earlier = pickRecord(in);
    const A_short codes[] = {AEIO_Depth_24, AEIO_Depth_32, AEIO_Depth_GRAY_8, AEIO_Depth_48,
                             AEIO_Depth_64, AEIO_Depth_GRAY_16, AEIO_Depth_96, AEIO_Depth_128};
    const A_short depth = in.pick(codes);
    const std::string script = kestrix::fuzz::pickDialogScript(in);
    const std::string path = kestrix::fuzz::inputPath(kTarget);

    gStep = "output record " + hex(earlier) + ", depth " + std::to_string(depth) + ", dialog \"" + script + "\"";
    ae::OutSpec& out = host.newOutSpec(path);
    out.depth = depth;
    const Bytes before = outputInit(host, out, earlier);

    std::optional<bool> interacted;
    std::string transcript;
    expectZero(host.userOptionsDialog(out, script, interacted, &transcript), "AEIO_UserOptionsDialog");
    const std::optional<Bytes> after = host.optionsOf(out);
    if (!after || after->size() != 64) fail("the dialog left no record");
    const Bytes& r = *after;
    if (!interacted) fail("the dialog did not say whether the user interacted");
    if (!*interacted && r != before) fail("a cancelled dialog changed the record to " + hex(after) + "\n" + transcript);
    if (*interacted) {
        if (!std::equal(r.begin() + 4, r.end(), before.begin() + 4) || r[0] != before[0])
            fail("the dialog changed more than depth, packing and byte order: " + hex(after));
        if ((r[1] != 8 && r[1] != 10 && r[1] != 12 && r[1] != 16) || (r[2] > 2 && r[2] != 255) || r[3] > 1)
            fail("an accepted dialog stored " + hex(after) + "\n" + transcript);
    }
    // A deeper record raises an 8-bit output depth to its 16-bit kind.
    A_short raised = depth;
    if (depth == AEIO_Depth_24) raised = AEIO_Depth_48;
    if (depth == AEIO_Depth_GRAY_8) raised = AEIO_Depth_GRAY_16;
    if (depth == AEIO_Depth_32) raised = AEIO_Depth_64;
    if (out.depth != (r[1] > 8 ? raised : depth))
        fail("depth code " + std::to_string(out.depth) + " after a dialog storing " + std::to_string(r[1]) +
             " bits from " + std::to_string(depth));

    // The record as the project keeps it, taken by another out-spec.
    std::optional<Bytes> flat;
    expectZero(host.getFlatOutputOptions(out, flat), "AEIO_GetFlatOutputOptions");
    expectRecord(flat, r, "the flat output record");
    ae::OutSpec& again = host.newOutSpec(path);
    again.depth = out.depth;
    outputInit(host, again, flat);
    expectZero(host.disposeOutputOptions(again), "AEIO_DisposeOutputOptions");
    expectZero(host.disposeOutputOptions(out), "AEIO_DisposeOutputOptions");
    checkHost(host);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrix::fuzz::pinPlugin(kTarget, KESTRIX_AFTEREFFECTS_PLUGIN);
    InputBytes in(data, size);
    ae::LoadOptions load;
    load.iterateThreads = 2;
    ae::AfterEffectsHost host(KESTRIX_AFTEREFFECTS_PLUGIN, load);

    // Input side: a flat record from the input, and its repair stable on a second round.
    const std::optional<Bytes> flat = pickRecord(in);
    gStep = "input record " + hex(flat);
    if (flat) {
        const Bytes first = inputRound(host, *flat);
        const Bytes second = inputRound(host, first);
        if (second != first) fail("a repaired input record changed on a second round: " + hex(second));
    } else {
        ae::InSpec& spec = host.newInSpec();
        expectZero(host.inflateOptions(spec, std::nullopt), "AEIO_InflateOptions");
        if (host.optionsOf(spec)) fail("inflating no flat record attached one");
        ae::Verbiage info;
        expectZero(host.getInSpecInfo(spec, info), "AEIO_GetInSpecInfo");
        if (info.type != "Kestrix sequence" || !info.subType.empty()) fail("the text of an in-spec without options");
        expectZero(host.disposeInSpec(spec), "AEIO_DisposeInSpec");
        checkHost(host);
    }

    outputSide(host, in);

    gStep = "the end of the run";
    const ae::ShutdownReport end = host.shutdown();
    if (!end.problems.empty()) fail("the end of the run found something left behind", end.problems);
    return 0;
}
