/*
 * Turns what the simulated host recorded about registration, import, export and shutdown into JSON
 * values. callJson is the shared building block: a registration embeds one call, while imports and
 * exports embed their whole call lists through callList. The small helpers at the top fix how
 * missing data appears, so null stands for something not set or not called, and an empty array for
 * a list without entries. The functions only read their arguments and build a new value, so a
 * report can be written more than once.
 */
#include "hosts/aftereffects/report_json.h"

#include <cstring>

#include "hosts/aftereffects/aeio_entries.h"
#include "hosts/aftereffects/ascii_text.h"
#include "hosts/common/pipl_reader.h"

namespace kestrix::host::aftereffects {

namespace {

// Only absent bytes give null; a vector that is present but empty still goes through hexText.
Json optionalBytes(const std::optional<std::vector<uint8_t>>& bytes) {
    return bytes ? Json(hexText(*bytes)) : Json(nullptr);
}

// Both branches are wrapped in Json because the conditional needs one common type. A value that
// was set to 0 stays 0 and is not confused with null.
template <typename T>
Json optionalValue(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// Starting from an explicit array keeps the result an array even when there were no calls.
Json callList(const std::vector<CallRecord>& calls) {
    Json list = Json::array();
    for (const CallRecord& c : calls) list.push_back(callJson(c));
    return list;
}

Json verbiageJson(const Verbiage& v) { return {{"type", v.type}, {"sub_type", v.subType}}; }

// The label is packed: its fields are copied out before they are used.
Json interlaceJson(const FIEL_Label& label) {
    // Json may take its arguments by reference, and a reference must not bind to a packed,
    // possibly misaligned field; the locals are normally aligned.
    const A_u_long signature = label.signature, type = label.type, order = label.order;
    const A_short version = label.version;
    return {{"signature", fourCCText(int32_t(signature))}, {"version", version}, {"type", type}, {"order", order}};
}

// kNotCalled is a marker of the host, not an answer of the module, so it becomes null here. A real
// result of 0 stays 0.
Json resultOrNull(A_Err result) { return result == kNotCalled ? Json(nullptr) : Json(result); }

// Takes exactly four characters, because the field needs no terminating zero; a shorter extension
// brings its padding along into asciiOnly.
std::string extensionText(const AEIO_FileKind& kind) { return asciiOnly(std::string(kind.ext.extension, 4)); }

}  // namespace

// Both lists are built as arrays first, so a call without iterations or copies still has both
// keys.
Json callJson(const CallRecord& call) {
    Json iterations = Json::array();
    for (const IterationRecord& i : call.iterations)
        iterations.push_back({{"iterations", i.iterations},
                              {"threads", i.threads},
                              {"callsPerThread", i.callsPerThread},
                              {"calls", i.calls},
                              {"eachIndexOnce", i.eachIndexOnce},
                              {"result", i.result}});
    Json copies = Json::array();
    for (const CopyRecord& c : call.copies)
        copies.push_back({{"src", {c.srcWidth, c.srcHeight}}, {"dst", {c.dstWidth, c.dstHeight}}, {"result", c.result}});
    return {{"entry", call.entry},     {"result", call.result}, {"seconds", call.seconds},
            {"suiteCalls", call.suiteCalls}, {"iterations", iterations}, {"copies", copies},
            {"problems", call.problems}};
}

Json registrationJson(const PluginProperties& plugin, const Registration& r) {
    Json j;
    j["plugin"] = {{"kind", fourCCText(plugin.kind)},
                   {"name", plugin.name},
                   {"category", plugin.category},
                   {"version", plugin.version},
                   {"entryPoint", plugin.entryPoint}};
    j["entryResult"] = r.entryResult;
    j["entryId"] = r.entryId;
    // This is the assigned id once the plug-in registered with AEGP and the entry id otherwise, so
    // it can equal entryId above.
    j["pluginId"] = r.pluginId();
    // Null tells a plug-in that never registered from one that registered under an empty name.
    j["registeredName"] = r.registeredWithAEGP ? Json(r.registeredName) : Json(nullptr);
    j["deathHook"] = r.deathHookRegistered;
    // Without a successful AEGP_RegisterIO the module copy is still zeroed, and printing it would
    // look like a real module.
    if (r.hasModule()) {
        const AEIO_ModuleInfo& m = r.module;
        Json types = Json::array(), extensions = Json::array(), nullEntries = Json::array();
        // read_kinds holds the file types first and the extensions right after them. With 1 type
        // and 2 extensions, index 0 is read as a type and creator pair, and 1 and 2 as extensions.
        // The counts come from the plug-in, so both loops also stop at AEIO_MAX_READ_KINDS.
        for (A_long i = 0; i < m.num_filetypes && i < AEIO_MAX_READ_KINDS; ++i)
            types.push_back({fourCCText(int32_t(m.read_kinds[i].mac.type)), fourCCText(int32_t(m.read_kinds[i].mac.creator))});
        // A negative type count would start this loop below the array, hence the test on i: with
        // -1 types and 3 extensions, i runs from -1 to 1 and only 0 and 1 are read.
        for (A_long i = m.num_filetypes; i < m.num_filetypes + m.num_extensions && i < AEIO_MAX_READ_KINDS; ++i)
            if (i >= 0) extensions.push_back(extensionText(m.read_kinds[i]));
        // Collects the names of the function table entries the plug-in left unset, in table order.
        for (int i = 0; i < AEIO_FunctionBlock4_ENTRIES; ++i)
            if (!aeioEntrySet(r.functions, i)) nullEntries.push_back(aeioEntryName(i));
        // A name that fills its whole field has no terminator, so strnlen bounds the length by the
        // field's size.
        j["module"] = {{"sig", fourCCText(m.sig)},
                       {"name", asciiOnly(std::string(m.name, strnlen(m.name, sizeof m.name)))},
                       {"flags", m.flags},
                       {"maxWidth", m.max_width},
                       {"maxHeight", m.max_height},
                       {"createKind", {fourCCText(int32_t(m.create_kind.mac.type)), fourCCText(int32_t(m.create_kind.mac.creator))}},
                       {"createExt", extensionText(m.create_ext)},
                       {"readTypes", types},
                       {"readExtensions", extensions},
                       {"nullEntries", nullEntries}};
    } else {
        j["module"] = nullptr;
    }
    j["poolThreads"] = {r.poolThreadsBefore, r.poolThreadsAfter};
    j["entry"] = callJson(r.entry);
    return j;
}

Json importReportJson(const ImportReport& report) {
    const InSpec& in = report.inSpec;
    Json j;
    j["file"] = report.file;
    j["importable"] = report.importable;
    // The simple fields go through optionalValue; duration, interlace and hsf are tested here
    // because each has its own layout when present.
    j["inSpec"] = {{"depth", optionalValue(in.depth)},
                   {"width", optionalValue(in.width)},
                   {"height", optionalValue(in.height)},
                   {"duration", in.duration ? Json({in.duration->value, in.duration->scale}) : Json(nullptr)},
                   {"interlace", in.interlace ? interlaceJson(*in.interlace) : Json(nullptr)},
                   {"hsf", in.hsf ? Json({in.hsf->num, in.hsf->den}) : Json(nullptr)},
                   {"size", optionalValue(in.size)}};
    j["options"] = optionalBytes(report.options);
    j["info"] = verbiageJson(report.info);
    j["flatOptions"] = optionalBytes(report.flatOptions);
    j["infoAfterLoad"] = verbiageJson(report.infoAfterLoad);
    // The result is null when the draw was never called, but the world's depth and size are
    // written in either case.
    j["draw"] = {{"result", resultOrNull(report.resultOf("AEIO_DrawSparseFrame"))},
                 {"world", {{"depth", worldDepthName(report.frame.depth)},
                            {"width", report.frame.width},
                            {"height", report.frame.height}}},
                 {"abortPolls", report.draw.abortPolls}};
    Json messages = Json::array();
    for (const Message& m : report.messages) messages.push_back({{"error", m.error}, {"text", m.text}});
    j["messages"] = messages;
    j["calls"] = callList(report.calls);
    j["problems"] = report.problems;
    j["ok"] = report.ok();
    return j;
}

Json exportReportJson(const ExportReport& report) {
    Json j;
    j["depths"] = report.depths;
    j["dialogShown"] = report.dialogShown;
    j["userInteracted"] = optionalValue(report.userInteracted);
    j["depth"] = report.depth;
    j["options"] = optionalBytes(report.options);
    j["info"] = verbiageJson(report.info);
    j["flatOptions"] = optionalBytes(report.flatOptions);
    // The frames in the order handed over; each output call wrote the next file.
    Json frames = Json::array();
    // Advances only on AEIO_OutputFrame calls, so the first such call gets files[0], the second
    // files[1], whatever other calls lie between. Output calls beyond the last file are left out
    // of frames but still appear under calls.
    size_t next = 0;
    for (const CallRecord& c : report.calls)
        if (c.entry == "AEIO_OutputFrame" && next < report.files.size())
            frames.push_back({{"file", report.files[next++]}, {"result", c.result}, {"seconds", c.seconds}});
    j["frames"] = frames;
    j["calls"] = callList(report.calls);
    j["problems"] = report.problems;
    j["ok"] = report.ok();
    return j;
}

// Memory and suites are read from the host objects at the moment of this call, not from the
// report, so call it once the shutdown is over.
Json shutdownJson(const ShutdownReport& report, const HostMemory& memory, const SuiteRegistry& suites) {
    Json j;
    j["deathHookCalled"] = report.deathHookCalled;
    // Null keeps the field's initial value from passing for an answer of the hook.
    j["deathHookResult"] = report.deathHookCalled ? Json(report.deathHookResult) : Json(nullptr);
    j["poolThreadsAfter"] = report.poolThreadsAfter;
    j["memory"] = memoryReport(memory);
    j["suites"] = suiteReport(suites);
    j["problems"] = report.problems;
    j["clean"] = report.clean();
    return j;
}

}  // namespace kestrix::host::aftereffects
