// The host's whole operations: importing a file and rendering an output, each
// as the sequence of module calls After Effects makes for it.
#include <algorithm>

#include "hosts/aftereffects/aftereffects_host.h"
#include "hosts/aftereffects/frame_names.h"
#include "hosts/common/host_error.h"
#include "sdk/win32/kestrix_user.h"

namespace kestrix::host::aftereffects {

namespace {

// Turns a depth code into its bit in the mask that getDepths() fills. An unknown code gives 0,
// which matches no mask, so exportFrames() reports it as a depth the module does not write.
A_long depthFlagOf(A_short code) {
    switch (code) {
    case AEIO_Depth_24: return AEIO_SupportedDepthFlags_DEPTH_24;
    case AEIO_Depth_32: return AEIO_SupportedDepthFlags_DEPTH_32;
    case AEIO_Depth_GRAY_8: return AEIO_SupportedDepthFlags_DEPTH_GRAY_8;
    case AEIO_Depth_48: return AEIO_SupportedDepthFlags_DEPTH_48;
    case AEIO_Depth_64: return AEIO_SupportedDepthFlags_DEPTH_64;
    case AEIO_Depth_96: return AEIO_SupportedDepthFlags_DEPTH_96;
    case AEIO_Depth_128: return AEIO_SupportedDepthFlags_DEPTH_128;
    case AEIO_Depth_GRAY_16: return AEIO_SupportedDepthFlags_DEPTH_GRAY_16;
    default: return 0;
    }
}

// Searches from the end because an entry can be called more than once in an operation, as in a
// project round trip; the latest call decides.
A_Err lastResult(const std::vector<CallRecord>& calls, const std::string& entry) {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->entry == entry) return it->result;
    return kNotCalled;
}

bool allSucceeded(const std::vector<CallRecord>& calls) {
    return std::all_of(calls.begin(), calls.end(), [](const CallRecord& c) { return c.result == A_Err_NONE; });
}

}  // namespace

A_Err ImportReport::resultOf(const std::string& entry) const { return lastResult(calls, entry); }
bool ImportReport::ok() const { return importable && problems.empty() && allSucceeded(calls); }
A_Err ExportReport::resultOf(const std::string& entry) const { return lastResult(calls, entry); }
bool ExportReport::ok() const { return problems.empty() && allSucceeded(calls); }

AfterEffectsHost::Operation AfterEffectsHost::beginOperation(const HostFaults& faults) {
    requireModule();
    // The counts mark where this operation starts in the host's running lists: with 12 calls
    // logged so far, its own calls begin at index 12. The present faults are saved here before the
    // operation's own replace them, and endOperation() puts them back.
    Operation op{log_.history().size(), log_.problemCount(), memory_.totals().allocations, faults_};
    faults_ = faults;
    return op;
}

void AfterEffectsHost::endOperation(const Operation& op, const std::string& name, std::vector<CallRecord>& calls,
                                    std::vector<std::string>& problems) {
    faults_ = op.faults;
    // Block serials are compared with the allocation total at the start: after 40 earlier
    // allocations a leftover block with serial 41 is reported, while one with serial 40 belongs to
    // earlier work and is passed over.
    for (const BlockInfo& b : memory_.outstanding())
        if (b.serial > op.allocations)
            log_.problem(std::string(blockKindName(b.kind)) + " (" + b.description + ") of " + std::to_string(b.size) +
                         " bytes owned by " + b.owner + " left allocated after " + name);
    const std::vector<CallRecord> allCalls = log_.history();
    calls.assign(allCalls.begin() + static_cast<std::ptrdiff_t>(op.calls), allCalls.end());
    // Read after the search for leftover blocks, so that the problems it adds reach this
    // operation's report.
    const std::vector<std::string> allProblems = log_.problems();
    problems.assign(allProblems.begin() + static_cast<std::ptrdiff_t>(op.problems), allProblems.end());
}

ImportReport AfterEffectsHost::importFile(const std::string& path, const ImportOptions& options) {
    const size_t messagesBefore = messages().size();
    const Operation op = beginOperation(options.faults);
    ImportReport report;
    report.file = path;
    verifyFileImportable(path, report.importable);
    // A file the module does not accept ends the import here; the report then holds just the calls
    // made so far.
    if (report.importable) {
        InSpec& in = newInSpec();
        if (initInSpecFromFile(in, path) != A_Err_NONE) {
            in.disposed = true;  // the host drops footage it could not describe
        } else {
            report.inSpec = in;
            report.options = optionsOf(in);
            getInSpecInfo(in, report.info);
            if (options.sequenceOptions) seqOptionsDialog(in);
            // Follows the footage in use: the round trip disposes of the first specification and
            // continues with the restored one, and drawing and the last disposal must act on that.
            InSpec* current = &in;
            if (options.projectRoundTrip) {
                flattenOptions(in, report.flatOptions);
                // Copied before disposal, since the restored specification is built from the state
                // the project would have saved. The options themselves travel separately, as the
                // flat bytes.
                const InSpec saved = in;
                disposeInSpec(in);
                current = &restoreInSpec(saved);
                inflateOptions(*current, report.flatOptions);
                report.optionsAfterLoad = optionsOf(*current);
                getInSpecInfo(*current, report.infoAfterLoad);
            }
            if (options.drawFrame)
                report.drawn = drawSparseFrame(*current, options.draw, report.frame, &report.draw) == A_Err_NONE;
            disposeInSpec(*current);
        }
    }
    // Comes after the disposal, or the options still held by the footage would be reported as left
    // allocated.
    endOperation(op, "the import", report.calls, report.problems);
    const std::vector<Message> all = messages();
    report.messages.assign(all.begin() + static_cast<std::ptrdiff_t>(messagesBefore), all.end());
    return report;
}

ExportReport AfterEffectsHost::exportFrames(const ExportOptions& options) {
    const OutputSettings& settings = options.output;
    const size_t count = options.frames.size() + options.pngFrames.size();
    // Exactly one of the two lists must be filled. These checks come before beginOperation(), so a
    // bad request throws with the faults and the log untouched.
    if (count == 0 || (!options.frames.empty() && !options.pngFrames.empty()))
        throw HostError("give the frames either as worlds or as PNG images");
    if (settings.pathPattern.empty()) throw HostError("no output path");
    // A single frame may go to a path without '#'; with more, each would get the same file name.
    if (count > 1 && !namesEachFrame(settings.pathPattern))
        throw HostError("the output path " + settings.pathPattern + " has no '#' to number the frames");
    const Operation op = beginOperation(options.faults);
    ExportReport report;

    // An output module the host sets up; without its options it takes no frames.
    auto newOutput = [&](A_short depth, const std::optional<std::vector<uint8_t>>& earlier) -> OutSpec* {
        OutSpec& out = newOutSpec();
        out.path = frameFileName(settings.pathPattern, settings.firstFrame);  // the output's first file
        out.depth = depth;
        out.fps = settings.fps;
        out.interlace = settings.interlace;
        out.hsf = settings.hsf;
        if (earlier) attachOptions(out, *earlier);
        if (initOutputSpec(out) == A_Err_NONE) return &out;
        // Options attached or made before the failure still have to be disposed of, or they would
        // count as left allocated.
        disposeOutputOptions(out);
        return nullptr;
    };
    OutSpec* out = newOutput(settings.depth, settings.earlierOptions);
    if (out) {
        if (options.dialogScript) {
            // The shared dialog counter is compared before and after, so the report tells whether
            // a dialog really came up, apart from whether the user interacted.
            const int shown = KestrixUser_DialogsShown();
            userOptionsDialog(*out, *options.dialogScript, report.userInteracted, &report.dialogTranscript);
            report.dialogShown = KestrixUser_DialogsShown() > shown;
        }
        if (options.projectRoundTrip) {
            getFlatOutputOptions(*out, report.flatOptions);
            // Taken from the output rather than the settings, because the dialog may have changed
            // it, and read before the output is replaced.
            const A_short depth = out->depth;
            disposeOutputOptions(*out);
            out = newOutput(depth, report.flatOptions);
        }
    }
    // Checked again because setting up the second output of the round trip can fail too.
    if (out) {
        report.depth = out->depth;
        report.options = optionsOf(*out);
        getOutputInfo(*out, report.info);
        getDepths(*out, report.depths);
        WorldDepth depth = WorldDepth::Bits8;
        // Only PNG images need a world depth to be converted to; worlds given by the caller are
        // passed on as they are, so the lookup is skipped for them.
        const bool rendered = options.pngFrames.empty() || worldDepthOfCode(out->depth, depth);
        if (!rendered) log_.problem("no world depth for the output depth " + std::to_string(out->depth));
        // Only reported: the frames are still sent, so the module's own answer to such a depth is
        // recorded as well.
        if ((report.depths & depthFlagOf(out->depth)) == 0)
            log_.problem("the output depth " + std::to_string(out->depth) + " is not one the module writes");
        for (size_t i = 0; rendered && i < count; ++i) {
            out->path = frameFileName(settings.pathPattern, settings.firstFrame + long(i));
            // Listed before the frame is sent, so the file of a failed frame is in the report too.
            // With firstFrame 10 and three frames the numbers are 10, 11 and 12.
            report.files.push_back(out->path);
            const WorldImage frame =
                options.frames.empty() ? worldImageFromPng(options.pngFrames[i], depth) : options.frames[i];
            if (outputFrame(*out, frame) != A_Err_NONE) break;  // the render stops at a failed frame
        }
        out->path.clear();
        disposeOutputOptions(*out);
    }
    endOperation(op, "the output", report.calls, report.problems);
    return report;
}

}  // namespace kestrix::host::aftereffects
