// The importer side of the simulated Premiere: one selector per call, with the
// host's checks, and the whole import of a file.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "hosts/common/host_error.h"
#include "hosts/common/utf16_text.h"
#include "hosts/premiere/premiere_host.h"
#include "hosts/premiere/premiere_suites.h"
#include "hosts/premiere/record_text.h"
#include "sdk/premiere/import_analysis.h"
#include "sdk/premiere/import_file_copy.h"
#include "sdk/premiere/import_format_record.h"
#include "sdk/premiere/import_frame_size.h"
#include "sdk/premiere/import_pixel_format.h"
#include "sdk/premiere/import_time_info.h"
#include "sdk/premiere/importer_entry.h"
#include "sdk/premiere/importer_results.h"
#include "sdk/win32/kestrix_faults.h"

namespace kestrix::host::premiere {

namespace {

// The index itself travels in the pointer-sized parameter; it is not an address and must not be
// followed.
void* indexParam(int32_t index) { return reinterpret_cast<void*>(static_cast<intptr_t>(index)); }

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 may be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

// Copies host memory into a Frame whose rows run top-down and hold four 16-bit values per pixel,
// whatever the source depth. Any format other than the 16-bit one is read as one byte per channel,
// so callers must pass a format bytesPerPixel knows.
Frame frameFromMemory(const char* pixels, int32_t rowBytes, int32_t width, int32_t height, PrPixelFormat format) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.pixelFormat = format;
    // Records the stride of the source. The copied rows have no padding: each is width * 4 values.
    frame.rowBytes = rowBytes;
    frame.pixels.resize(size_t(width) * size_t(height) * 4);
    const bool sixteen = format == PrPixelFormat_BGRA_4444_16u;
    for (int32_t y = 0; y < height; ++y) {
        // With three rows, output row 0 reads stored row 2 and output row 2 reads stored row 0.
        // The product is 64-bit, as large frames would overflow 32 bits.
        const char* row = pixels + int64_t(height - 1 - y) * rowBytes;  // bottom-up
        uint16_t* out = &frame.pixels[size_t(y) * size_t(width) * 4];
        for (size_t i = 0; i < size_t(width) * 4; ++i) {
            // memcpy because nothing here ensures that the source row is aligned for 16-bit reads.
            // The 8-bit branch goes through unsigned char so that 200 stays 200 rather than
            // turning negative.
            if (sixteen) std::memcpy(&out[i], row + 2 * i, 2);
            else out[i] = static_cast<unsigned char>(row[i]);
        }
    }
    return frame;
}

// An unknown id is a mistake of the host's caller, not of the plug-in, so it throws instead of
// being noted as a problem.
PremiereHost::ImportFile& PremiereHost::file(FileId id) {
    auto it = files_.find(id);
    if (it == files_.end()) throw HostError("no imported file " + std::to_string(id));
    return *it->second;
}

// Casting const away is sound here, as the lookup changes nothing and the result is const again.
const PremiereHost::ImportFile& PremiereHost::file(FileId id) const {
    return const_cast<PremiereHost*>(this)->file(id);
}

imFileRef PremiereHost::fileRef(FileId id) const { return file(id).ref; }

PrMemoryHandle PremiereHost::privateData(FileId id) const { return file(id).privateData; }

// Takes back the file's private data after a call, and checks that it is the
// plug-in's live handle and not left locked.
void PremiereHost::checkPrivateData(ImportFile& f, PrMemoryHandle returned, const char* selector) {
    // A first handle, or giving up the handle by returning null, passes this test; swapping one
    // handle for another does not.
    if (returned && f.privateData && returned != f.privateData)
        problem(std::string(selector) + " replaced the file's private data");
    // Stored even when it was just reported, so later calls hand the plug-in what it last gave
    // back.
    f.privateData = returned;
    if (!returned) return;
    // Ownership is looked at before locks: a handle that is dead or belongs to someone else has no
    // lock count worth reporting.
    const auto info = memory_.findHandle(returned);
    if (!info || info->owner != kPluginOwner)
        problem(std::string(selector) + " left private data that is not a live handle of the plug-in");
    else if (info->locks > 0)
        problem(std::string(selector) + " left the private data locked");
}

// The flags set here start as yes and the rest of the record as zero, so a plug-in has to clear a
// flag to deny it.
imImportInfoRec PremiereHost::importInfoDefaults() {
    imImportInfoRec r{};
    r.canSave = 1;
    r.canDelete = 1;
    r.canCalcSizes = 1;
    r.canTrim = 1;
    r.avoidAudioConform = 1;
    return r;
}

// The record is copied to `info` on failure too. Only imNoErr marks the importer as started, which
// is what importFile looks at before it calls imInit itself.
prMALError PremiereHost::initImporter(imImportInfoRec* info) {
    imImportInfoRec record = importInfoDefaults();
    const prMALError result = importerCall("imInit", imInit, &record, nullptr);
    importerStarted_ = result == imNoErr;
    if (info) *info = record;
    return result;
}

prMALError PremiereHost::shutdownImporter() {
    const prMALError result = importerCall("imShutdown", imShutdown, nullptr, nullptr);
    // Cleared whatever the plug-in answered, so the next importFile begins with imInit again.
    importerStarted_ = false;
    return result;
}

prMALError PremiereHost::supports8() { return importerCall("imGetSupports8", imGetSupports8, nullptr, nullptr); }

// The index counts up from 0 and a result other than imNoErr tells importFile to stop asking.
// Without `out` the texts are not checked either, so no problems are noted for them.
prMALError PremiereHost::indFormat(int32_t index, FormatDescription* out) {
    imIndFormatRec record{};
    const prMALError result = importerCall("imGetIndFormat", imGetIndFormat, indexParam(index), &record);
    if (result != imNoErr || !out) return result;
    FormatDescription d;
    d.filetype = record.filetype;
    d.flags = record.flags;
    d.canWriteTimecode = record.canWriteTimecode != 0;
    d.canWriteMetaData = record.canWriteMetaData != 0;
    // The size of the field bounds the search for the terminator, so a name that fills it
    // completely is reported and not read past its end.
    if (!terminatedText(record.FormatName, sizeof record.FormatName, d.name))
        problem("imGetIndFormat: FormatName is not terminated");
    if (!terminatedText(record.FormatShortName, sizeof record.FormatShortName, d.shortName))
        problem("imGetIndFormat: FormatShortName is not terminated");
    // Extensions, each terminated, the list ended by an empty one.
    size_t at = 0;
    bool ended = false;
    // For the entries "abc", "de" and the empty one, `at` goes 0, 4, 7: each step skips the text
    // and its terminator. The walk also stops at the end of the field, and then `ended` is still
    // false.
    while (at < sizeof record.PlatformExtension) {
        std::string ext;
        if (!terminatedText(record.PlatformExtension + at, sizeof record.PlatformExtension - at, ext)) break;
        if (ext.empty()) {
            ended = true;
            break;
        }
        d.extensions.push_back(ext);
        at += ext.size() + 1;
    }
    // Covers both ways of missing the end: an entry without a terminator, and entries that fill
    // the field with no empty one after them.
    if (!ended) problem("imGetIndFormat: PlatformExtension is not ended by an empty entry");
    *out = d;
    return result;
}

// The file is entered and its id handed out before the plug-in is called, so the id is valid even
// when opening fails and reopenFile can try again with it.
prMALError PremiereHost::openFile(const std::string& path, FileId* id, csSDK_int32 readWrite) {
    auto f = std::make_unique<ImportFile>();
    f->path = path;
    // Kept in the ImportFile because the records point straight into this string during later
    // calls.
    f->path16 = toUtf16(path);
    // The plug-in's importID and the host's FileId are the same number, and it stays the same when
    // the file is reopened.
    f->importID = static_cast<csSDK_uint32>(nextFile_);
    const FileId fileId = nextFile_++;
    files_[fileId] = std::move(f);
    if (id) *id = fileId;
    return reopenFile(fileId, readWrite);
}

// Serves the first opening and any later one after quietFile. The private data the file already
// has goes along, so a plug-in can pick up where it left off.
prMALError PremiereHost::reopenFile(FileId id, csSDK_int32 readWrite) {
    ImportFile& f = file(id);
    if (f.ref != kPrClosedFileRef) throw HostError(f.path + " is open already");
    imFileOpenRec8 record{};
    record.fileinfo.importID = f.importID;
    record.fileinfo.filetype = resource_.fileType;
    record.fileinfo.filepath = f.path16.c_str();
    record.fileinfo.fileref = kPrClosedFileRef;
    record.privatedata = f.privateData;
    record.inReadWrite = readWrite;
    // Starts as closed, so a plug-in that fails without touching it leaves the right value behind.
    imFileRef ref = kPrClosedFileRef;
    // Count before and after the call; the difference is what this one call opened. Handles opened
    // elsewhere in the meantime would spoil it.
    const int handlesBefore = KestrixFiles_OpenHandleCount();
    const prMALError result = importerCall("imOpenFile8", imOpenFile8, &ref, &record);
    checkPrivateData(f, record.privatedata, "imOpenFile8");
    const int opened = KestrixFiles_OpenHandleCount() - handlesBefore;
    if (result == imNoErr) {
        // A missing reference is reported by itself; comparing it with the record as well would
        // name the same mistake twice.
        if (ref == kPrClosedFileRef || ref == nullptr) problem("imOpenFile8 succeeded without a file reference");
        else if (ref != record.fileinfo.fileref) problem("imOpenFile8 gave different file references in param1 and the record");
        // Exactly one is expected: 0 means the reference stands for no open file, 2 means that one
        // of them is likely to be left over.
        if (opened != 1) problem("imOpenFile8 succeeded with " + std::to_string(opened) + " file handles opened");
        if (!record.privatedata) problem("imOpenFile8 succeeded without private data");
        if (record.fileinfo.filetype != resource_.fileType) problem("imOpenFile8 left a file type other than the importer's");
        // The reference from param1 is the one kept and passed on to later calls. On failure f.ref
        // stays closed, so reopenFile may be called again.
        f.ref = ref;
    } else {
        if (opened != 0) problem("imOpenFile8 failed and left a file handle open");
        if (ref != kPrClosedFileRef) problem("imOpenFile8 failed and gave a file reference");
    }
    return result;
}

// The file must have been opened, as the access record carries its current reference. `out` is
// filled on failure too, so the result decides whether to use it.
prMALError PremiereHost::getInfo(FileId id, imFileInfoRec8* out) {
    ImportFile& f = file(id);
    imFileAccessRec8 access{};
    access.importID = f.importID;
    access.filetype = resource_.fileType;
    access.filepath = f.path16.c_str();
    access.fileref = f.ref;
    imFileInfoRec8 info{};
    info.privatedata = f.privateData;
    const prMALError result = importerCall("imGetInfo8", imGetInfo8, &access, &info);
    checkPrivateData(f, info.privatedata, "imGetInfo8");
    // The handle now lives in the ImportFile. It is removed from the copy so that a report does
    // not carry a handle closeFile will make invalid.
    info.privatedata = nullptr;
    if (out) *out = info;
    return result;
}

// Called with 0, 1, 2 and on until the plug-in answers something other than imNoErr. `out` is
// written even then, so look at the result first.
prMALError PremiereHost::indPixelFormat(FileId id, int32_t index, PrPixelFormat* out) {
    ImportFile& f = file(id);
    imIndPixelFormatRec record{};
    record.privatedata = f.privateData;
    const prMALError result = importerCall("imGetIndPixelFormat", imGetIndPixelFormat, indexParam(index), &record);
    checkPrivateData(f, record.privatedata, "imGetIndPixelFormat");
    if (out) *out = record.outPixelFormat;
    return result;
}

// Here the index travels inside the record and not in param1, unlike the calls that go through
// indexParam.
prMALError PremiereHost::preferredFrameSize(FileId id, int32_t index, int32_t* width, int32_t* height) {
    ImportFile& f = file(id);
    imPreferredFrameSizeRec record{};
    record.privatedata = f.privateData;
    record.inIndex = index;
    const prMALError result = importerCall("imGetPreferredFrameSize", imGetPreferredFrameSize, &record, nullptr);
    checkPrivateData(f, record.privatedata, "imGetPreferredFrameSize");
    if (width) *width = record.outWidth;
    if (height) *height = record.outHeight;
    return result;
}

// Asks for one frame, checks it, copies it to `out` and frees the host's original. Problems are
// noted beside the plug-in's result and do not change it, so imNoErr can come back with problems
// on record.
prMALError PremiereHost::sourceVideo(FileId id, const FrameRequest& request, Frame* out) {
    ImportFile& f = file(id);
    // The wanted size and format come first and the alternatives follow. `formats` must stay
    // unchanged during the call, because the record points into it.
    std::vector<imFrameFormat> formats{{request.width, request.height, request.pixelFormat}};
    formats.insert(formats.end(), request.alsoAccepted.begin(), request.alsoAccepted.end());
    imSourceVideoRec record{};
    record.privatedata = f.privateData;
    record.inFrameTime = request.time;
    record.inFrameFormats = formats.data();
    record.inNumFrameFormats = static_cast<csSDK_int32>(formats.size());
    // Frames alive before the call are not this call's doing. The list lets the clean-up at the
    // end tell them from new ones.
    const std::vector<PPixHand> before = suites_->frames.live();
    const prMALError result = importerCall("imGetSourceVideo", imGetSourceVideo, f.ref, &record);
    checkPrivateData(f, record.privatedata, "imGetSourceVideo");

    FrameStore& frames = suites_->frames;
    PPixHand frame = record.outFrame;
    // A dead handle is dropped here, so that nothing below reads or disposes it. A success then
    // also counts as one without a frame.
    if (frame && !frames.isLive(frame)) {
        problem("imGetSourceVideo handed over a frame that is not live");
        frame = nullptr;
    }
    if (result == imNoErr) {
        FrameShape shape;
        if (!frame || !frames.shape(frame, shape)) {
            problem("imGetSourceVideo succeeded without a frame");
        } else {
            // Size and format must match within one entry: with 640 x 360 in 8-bit and 1920 x 1080
            // in 16-bit asked for, 640 x 360 in 16-bit does not match.
            const bool asked = std::any_of(formats.begin(), formats.end(), [&](const imFrameFormat& ff) {
                return ff.inFrameWidth == shape.width() && ff.inFrameHeight == shape.height() &&
                       ff.inPixelFormat == shape.pixelFormat;
            });
            if (!asked) problem("imGetSourceVideo delivered a frame of a size or format not asked for");
            // Has to run while the frame is live; the copy made next leaves out the padding and
            // guards that this looks at.
            if (!frames.guardsIntact(frame)) problem("imGetSourceVideo wrote outside the frame's pixels");
            Frame delivered = frameFromMemory(frames.pixels(frame), shape.rowBytes, shape.width(), shape.height(),
                                              shape.pixelFormat);
            delivered.parNumerator = shape.parNumerator;
            delivered.parDenominator = shape.parDenominator;
            // 32768 is full scale in this format, so larger values cannot be proper channel
            // values. They are reported but stay unchanged in the copy.
            if (shape.pixelFormat == PrPixelFormat_BGRA_4444_16u &&
                std::any_of(delivered.pixels.begin(), delivered.pixels.end(), [](uint16_t v) { return v > 32768; }))
                problem("imGetSourceVideo delivered 16-bit values above 32768");
            if (out) *out = std::move(delivered);
        }
    }
    // Freed even when the call failed, and before the search below, which would otherwise take the
    // delivered frame for a leftover.
    if (frame) frames.dispose(frame);
    // Frames made in the call and neither handed over nor disposed.
    for (PPixHand left : frames.live()) {
        // Comparing handles is enough because the store does not reuse them: a new frame cannot
        // look like one that was there before.
        if (std::find(before.begin(), before.end(), left) != before.end()) continue;
        problem("imGetSourceVideo left a frame it made neither handed over nor disposed");
        // Freed after the report, so that the next call starts without it and the same frame is
        // not reported again.
        frames.dispose(left);
    }
    return result;
}

// Works from the file reference alone and passes no private data, so there is none to check
// afterwards. The texts are checked even when the plug-in reports an error.
prMALError PremiereHost::timeInfo(FileId id, TimeInfo* out) {
    ImportFile& f = file(id);
    imTimeInfoRec8 record{};
    const prMALError result = importerCall("imGetTimeInfo8", imGetTimeInfo8, f.ref, &record);
    TimeInfo t;
    t.orgScale = record.orgScale;
    t.orgSampleSize = record.orgSampleSize;
    if (!terminatedText(record.orgtime, sizeof record.orgtime, t.orgtime)) problem("imGetTimeInfo8: orgtime is not terminated");
    if (!terminatedText(record.logcomment, sizeof record.logcomment, t.logcomment))
        problem("imGetTimeInfo8: logcomment is not terminated");
    if (!terminatedText(record.orgreel, sizeof record.orgreel, t.orgreel)) problem("imGetTimeInfo8: orgreel is not terminated");
    if (out) *out = t;
    return result;
}

// Hands the plug-in a buffer followed by extra bytes it is not told about, both filled with a
// marker, and then reads from the marker what was written and where.
prMALError PremiereHost::analysis(FileId id, int32_t bufferSize, AnalysisText* out) {
    constexpr size_t kGuard = 64;
    constexpr char kUntouched = '\xEE';
    ImportFile& f = file(id);
    // A size of zero or less leaves no room at all, so any write counts as past the end. The
    // plug-in still sees the number as it was given.
    const size_t size = bufferSize > 0 ? size_t(bufferSize) : 0;
    std::vector<char> buffer(size + kGuard, kUntouched);
    imAnalysisRec record{};
    record.privatedata = f.privateData;
    record.buffersize = bufferSize;
    record.buffer = buffer.data();
    const prMALError result = importerCall("imAnalysis", imAnalysis, nullptr, &record);
    checkPrivateData(f, record.privatedata, "imAnalysis");
    // With a size of 100 this looks at bytes 100 to 163. A write further out than that is beyond
    // what this check covers.
    if (std::any_of(buffer.begin() + long(size), buffer.end(), [](char c) { return c != kUntouched; }))
        problem("imAnalysis wrote past the end of its buffer");
    AnalysisText a;
    // The result code does not say whether text was given, so any changed byte within the buffer
    // counts as written.
    a.written = std::any_of(buffer.begin(), buffer.begin() + long(size), [](char c) { return c != kUntouched; });
    // An untouched buffer holds markers and no terminator, so it is left out here; silence is not
    // a mistake.
    if (a.written && !terminatedText(buffer.data(), size, a.text)) problem("imAnalysis left its text unterminated");
    if (out) *out = a;
    return result;
}

// Closes the file but keeps its private data, which is what allows reopenFile afterwards.
prMALError PremiereHost::quietFile(FileId id) {
    ImportFile& f = file(id);
    imFileRef ref = f.ref;
    const int handlesBefore = KestrixFiles_OpenHandleCount();
    const prMALError result = importerCall("imQuietFile", imQuietFile, &ref, nullptr);
    // Before minus after, the other way round from reopenFile, so a closed handle counts as +1.
    const int closed = handlesBefore - KestrixFiles_OpenHandleCount();
    if (ref != kPrClosedFileRef) problem("imQuietFile left the file reference set");
    // One handle must go if the file was open and none if it was already quiet. This reads the old
    // f.ref, so it has to come before the assignment below.
    if (closed != (f.ref != kPrClosedFileRef ? 1 : 0))
        problem("imQuietFile closed " + std::to_string(closed) + " file handles");
    f.ref = ref;
    return result;
}

// Ends the plug-in's hold on the file. The ImportFile itself stays in the host, so the id can
// still be looked up.
prMALError PremiereHost::closeFile(FileId id) {
    ImportFile& f = file(id);
    imFileRef ref = f.ref;
    // imCloseFile gets the address of this copy. The plug-in may clear it, and f.privateData still
    // has the old handle for the check afterwards.
    PrMemoryHandle slot = f.privateData;
    const int handlesBefore = KestrixFiles_OpenHandleCount();
    const prMALError result = importerCall("imCloseFile", imCloseFile, &ref, &slot);
    const int closed = handlesBefore - KestrixFiles_OpenHandleCount();
    if (ref != kPrClosedFileRef) problem("imCloseFile left the file reference set");
    // After quietFile the reference is closed already, so the expected count is 0; closing a file
    // that is still open expects 1.
    if (closed != (f.ref != kPrClosedFileRef ? 1 : 0))
        problem("imCloseFile closed " + std::to_string(closed) + " file handles");
    if (f.privateData && memory_.isLiveHandle(f.privateData)) problem("imCloseFile did not dispose of the private data");
    f.ref = ref;
    // Forgotten even if the plug-in did not dispose of it, so a later call for this file does not
    // pass on a finished handle.
    f.privateData = nullptr;
    return result;
}

prMALError PremiereHost::saveFile(const std::string& source, const std::string& destination, bool move) {
    // Named variables, because the record holds bare pointers into both strings and they have to
    // last until the call returns.
    const std::u16string from = toUtf16(source), to = toUtf16(destination);
    imSaveFileRec8 record{};
    record.filetype = resource_.fileType;
    record.sourcePath = from.c_str();
    record.destPath = to.c_str();
    record.move = move ? 1 : 0;
    return importerCall("imSaveFile8", imSaveFile8, &record, nullptr);
}

prMALError PremiereHost::deleteFile(const std::string& path) {
    const std::u16string path16 = toUtf16(path);
    imDeleteFileRec8 record{};
    record.filetype = resource_.fileType;
    record.deleteFilePath = path16.c_str();
    return importerCall("imDeleteFile8", imDeleteFile8, &record, nullptr);
}

// Runs a whole import in the order a plug-in expects: start, formats, open, info, frame, quiet,
// close. Failures do not throw but end up as text in the report; HostError still comes through.
ImportReport PremiereHost::importFile(const std::string& path, const ImportOptions& options) {
    ImportReport report;
    report.file = path;
    // calls_ keeps growing over the life of the host. This mark cuts out the calls that belong to
    // this run.
    const size_t callsBefore = calls_.size();
    std::vector<std::string> problems;
    takeProblems();  // earlier findings belong to earlier runs
    // Each way out goes through here. The run's own problems come first, then those noted during
    // calls, then what is found at the end of the run.
    auto finish = [&]() -> ImportReport& {
        report.calls.assign(calls_.begin() + long(callsBefore), calls_.end());
        for (std::string& p : takeProblems()) problems.push_back(std::move(p));
        for (std::string& p : endOfRunProblems()) problems.push_back(std::move(p));
        report.problems = problems;
        report.accounting = accounting();
        // A frame alone is not enough: a single problem, even one noted after the frame arrived,
        // makes the import count as failed.
        report.imported = report.hasFrame && report.problems.empty();
        return report;
    };
    auto fail = [&](const std::string& why) -> ImportReport& {
        problems.push_back(why);
        return finish();
    };

    // Skipped when an earlier run or the caller has started the importer, so imInit is not sent
    // twice.
    if (!importerStarted_) {
        const prMALError r = initImporter();
        if (r != imNoErr) return fail("imInit refused to start: " + std::to_string(r));
    }
    // The limit keeps a plug-in that answers every index with success from holding the loop
    // forever.
    for (int32_t i = 0; i < 16; ++i) {
        FormatDescription d;
        if (indFormat(i, &d) != imNoErr) break;
        report.formats.push_back(d);
    }
    std::string ext = std::filesystem::path(path).extension().string();
    // Drops the dot that extension() includes: "clip.ABC" gives ".ABC", then "ABC", which matches
    // a listed "abc" because both sides are lowered.
    if (!ext.empty()) ext.erase(0, 1);
    // The extension must belong to a format of the importer's own file type. A file without an
    // extension matches nothing, as indFormat does not store empty entries.
    const bool readable = std::any_of(report.formats.begin(), report.formats.end(), [&](const FormatDescription& d) {
        return d.filetype == resource_.fileType &&
               std::any_of(d.extensions.begin(), d.extensions.end(), [&](const std::string& e) { return lower(e) == lower(ext); });
    });
    if (!readable) return fail("the importer reads no files named " + path);
    if (supports8() != malSupports8) return fail("the importer does not answer imGetSupports8 with malSupports8");

    FileId id = 0;
    prMALError r = openFile(path, &id);
    if (r != imNoErr) return fail("imOpenFile8 failed: " + std::to_string(r));
    r = getInfo(id, &report.info);
    // Without the file's info there is nothing to base a frame request on, so the questions below
    // are skipped, but the file is still quieted and closed.
    report.hasInfo = r == imNoErr;
    if (report.hasInfo) {
        for (int32_t i = 0; i < 8; ++i) {
            PrPixelFormat format = 0;
            if (indPixelFormat(id, i, &format) != imNoErr) break;
            report.pixelFormats.push_back(format);
        }
        for (int32_t i = 0; i < 8; ++i) {
            int32_t w = 0, h = 0;
            if (preferredFrameSize(id, i, &w, &h) != imNoErr) break;
            report.preferredFrameSizes.emplace_back(w, h);
        }
        // The result is kept in the report, and an error here does not count as a problem by
        // itself. The result of analysis is not looked at.
        report.timeInfoResult = timeInfo(id, &report.timeInfo);
        analysis(id, options.analysisBufferSize, &report.analysis);

        FrameRequest request;
        // An option other than zero wins, then the first format the plug-in listed, then the
        // subtype from its info. The alternatives are left empty, so only this one format is asked
        // for.
        request.pixelFormat = options.pixelFormat ? options.pixelFormat
                              : report.pixelFormats.empty() ? report.info.vidInfo.subType
                                                            : report.pixelFormats.front();
        // Width and height each follow the same rule on their own: with a first preferred size of
        // 1920 x 1080 and both options at zero, the request is 1920 x 1080; with an empty list it
        // is the image size from the info.
        request.width = options.width ? options.width
                        : report.preferredFrameSizes.empty() ? report.info.vidInfo.imageWidth
                                                             : report.preferredFrameSizes.front().first;
        request.height = options.height ? options.height
                         : report.preferredFrameSizes.empty() ? report.info.vidInfo.imageHeight
                                                              : report.preferredFrameSizes.front().second;
        r = sourceVideo(id, request, &report.frame);
        report.hasFrame = r == imNoErr;
        if (!report.hasFrame) problems.push_back("imGetSourceVideo failed: " + std::to_string(r));
    } else {
        problems.push_back("imGetInfo8 failed: " + std::to_string(r));
    }
    // Quiet comes before close, so both selectors get exercised; closeFile then expects no handle
    // left to close. Their results are not used, but their checks still add problems.
    quietFile(id);
    closeFile(id);
    // Has to follow closeFile, because the end-of-run checks and the accounting should see the
    // file's private data already disposed.
    return finish();
}

}  // namespace kestrix::host::premiere
