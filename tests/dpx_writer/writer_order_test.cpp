// Calls in every order: each call's result, the writer's state after it, and
// the bytes the stream holds at the end, against files written in order. A
// refused call changes neither the stream, the header nor fileOffset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/dpx_fixture.h"

namespace {

namespace fixture = kestrix::test::fixture;
using dpx::WriterState;
using fixture::Layout;
using kestrix::test::MemoryOutStream;

// Drives a DPX writer through tables of calls, in good and bad order and with stream faults, and
// compares what it leaves behind. WriterRun::apply turns each Op into a call on a writer that has
// its own memory streams. The parameterized test checks the state after every step, the result of
// each call, and the stream's bytes at the end. The expected bytes come from a fresh WriterRun
// with the same setup, run in a plain order, so sequences are compared with each other and not
// with a stored file. Two separate tests cover a short write and a missing stream.
enum class Op {
    Header,
    Element0,
    Element1,
    Bytes0,       // element 0 as bytes, the ones writeElement writes for it
    Bytes0None,   // element 0 as bytes, none given
    Finish,
    SameSize,     // header changes that leave it as it was
    SameElement1,
    SameInfo,
    SameStream,
    OtherSize,    // header changes that would change the file
    OtherElement1,
    OtherStream,
    FailNextWrite,  // stream faults for the next call
    FailNextSeek,
};

// Relies on the order of the enumerators: every header change must stay between SameSize and
// OtherStream, and nothing else may be put there. An Op added outside that range is checked as a
// call, with its result compared.
bool changesHeader(Op op) { return op >= Op::SameSize && op <= Op::OtherStream; }
bool isFault(Op op) { return op == Op::FailNextWrite || op == Op::FailNextSeek; }

struct Step {
    Op op;
    // Compared with apply's return value for calls only, since apply returns true for header
    // changes and faults whatever the writer did with them.
    bool result;  // a call's result; for header changes, whether it took effect
    // Also separates a refusal from a failure: a false result with the state unchanged is a
    // refusal, and the test then demands that nothing was touched.
    WriterState after;
};

// The digits give the order in which the elements were written, so File10 has element 1's data
// ahead of element 0's.
enum class Expected { Nothing, Header, Unfinished01, File01, File10 };

struct Sequence {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<Step> steps;
    Expected bytes;
};

// GoogleTest finds this overload through the type's namespace. Without it a failing parameter
// would be printed as the raw bytes of the struct.
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

// A 2 x 2 image: element 0 16-bit RGB (24 bytes in machine order, one
// piece), element 1 8-bit luma (lines of 2 bytes, each ended on a word).
const std::vector<uint16_t>& rgb16() {
    // Twelve samples for four RGB pixels. Values such as 0x0102 and 0x0100 have two different
    // bytes, so swapped bytes would show in a comparison.
    static const std::vector<uint16_t> v = {1, 2, 3, 0x100, 0x200, 0x300, 7, 8, 9, 0xFFFF, 0x8000, 0x0102};
    return v;
}
const uint8_t kLuma[4] = {10, 20, 30, 40};

// The constructor, SameElement1 and OtherElement1 all start from this layout. That is what makes
// SameElement1 a change that alters nothing, and OtherElement1 one that differs in bit depth
// alone.
Layout luma() {
    Layout l = fixture::sized(2, 2);
    l.descriptor = 6;
    return l;
}

// The streams are declared before the writer, so they are destroyed after it. The writer is handed
// the address of a member, so a WriterRun must stay where it was made and not be copied.
struct WriterRun {
    MemoryOutStream out;
    MemoryOutStream other;
    dpx::Writer w;

    WriterRun() {
        Layout rgb = fixture::sized(2, 2);
        rgb.bitDepth = 16;
        fixture::startFile(w, out, rgb);
        fixture::defineElement(w, 1, luma());
    }

    // Runs `op`; the result of a call, true for a header change.
    bool apply(Op op) {
        switch (op) {
        case Op::Header: return w.writeHeader();
        case Op::Element0: return w.writeElement(0, rgb16().data(), dpx::SampleType::UInt16);
        case Op::Element1: return w.writeElement(1, kLuma);
        // 12 samples of 2 bytes, 24 bytes in all, which is the whole element in one call.
        case Op::Bytes0: return w.writeElementBytes(0, rgb16().data(), rgb16().size() * 2);
        // The pointer is valid and only the count is 0, so the refusal can come from nothing but
        // the empty size.
        case Op::Bytes0None: return w.writeElementBytes(0, rgb16().data(), 0);
        case Op::Finish: return w.finish();
        case Op::SameSize: w.setImageSize(2, 2); return true;
        case Op::SameElement1: fixture::defineElement(w, 1, luma()); return true;
        case Op::SameInfo:
            // These values must match what the fixture's setup puts in the header. The header is
            // written again after this change, and changesAfterTheHeader still expects the bytes
            // of File01.
            w.setFileInformation("test.dpx", "2026:01:02:03:04:05UTC", nullptr, nullptr, nullptr, 0xFFFFFFFF, false);
            return true;
        case Op::SameStream: w.setOutStream(&out); return true;
        case Op::OtherSize: w.setImageSize(3, 1); return true;
        case Op::OtherElement1: {
            Layout l = luma();
            l.bitDepth = 16;
            fixture::defineElement(w, 1, l);
            return true;
        }
        case Op::OtherStream: w.setOutStream(&other); return true;
        // The stream counts its calls and the fault names one by number: after 3 writes this arms
        // the 4th. The number is taken when the step runs, so the fault belongs directly before
        // the call it should hit.
        case Op::FailNextWrite: out.failWriteAt = out.writes + 1; return true;
        case Op::FailNextSeek: out.failSeekAt = out.seeks + 1; return true;
        }
        return false;
    }
};

// Copies the record's bytes, so that the header before a call can be compared with the one after
// it, whichever field might have changed.
std::vector<uint8_t> headerBytes(const dpx::HeaderRecord& h) {
    const auto* p = reinterpret_cast<const uint8_t*>(&h);
    return std::vector<uint8_t>(p, p + sizeof h);
}

// Each call here must succeed. If one fails, that is reported here as well as in the byte
// comparison that uses the result.
std::vector<uint8_t> inOrder(const std::vector<Op>& ops) {
    WriterRun r;
    for (Op op : ops) EXPECT_TRUE(r.apply(op));
    return r.out.bytes;
}

std::vector<uint8_t> expectedBytes(Expected e) {
    switch (e) {
    case Expected::Nothing: return {};
    case Expected::Header: return inOrder({Op::Header});
    case Expected::Unfinished01: return inOrder({Op::Header, Op::Element0, Op::Element1});
    case Expected::File01: return inOrder({Op::Header, Op::Element0, Op::Element1, Op::Finish});
    case Expected::File10: return inOrder({Op::Header, Op::Element1, Op::Element0, Op::Finish});
    }
    return {};
}

class WriterOrder : public testing::TestWithParam<Sequence> {};

TEST_P(WriterOrder, ResultsStatesAndBytes) {
    const Sequence& s = GetParam();
    WriterRun r;
    ASSERT_EQ(WriterState::Ready, r.w.state());
    for (size_t i = 0; i < s.steps.size(); ++i) {
        const Step& step = s.steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        // Everything a refused call could disturb is copied before the call, because apply changes
        // the same objects in place.
        const std::vector<uint8_t> bytes = r.out.bytes;
        const std::vector<uint8_t> header = headerBytes(r.w.header);
        const int writes = r.out.writes, seeks = r.out.seeks;
        const uint32_t offset = r.w.fileOffset;
        const WriterState before = r.w.state();
        OutStream* const stream = r.w.outStream;

        const bool result = r.apply(step.op);
        if (!isFault(step.op)) {
            if (!changesHeader(step.op)) {
                EXPECT_EQ(step.result, result);
            } else if (!step.result) {
                // A header change returns nothing to compare, so an ignored stream change shows in
                // the pointer. An ignored size or element change shows in the header comparison
                // below.
                EXPECT_EQ(stream, r.w.outStream) << "an ignored change";
            }
        }
        EXPECT_EQ(step.after, r.w.state());
        // Refused outright (no fault armed for it, no failure inside): nothing touched.
        const bool refused = !isFault(step.op) && !step.result && before == step.after;
        // Leaves out the call an armed fault is meant for, as that call may have begun its work.
        // With 0 writes so far, FailNextWrite sets failWriteAt to 1, and 1 <= 0 is false, so the
        // next call is skipped. Once the count has reached 1, later refusals are checked again.
        if (refused && r.out.failWriteAt <= writes && r.out.failSeekAt <= seeks) {
            EXPECT_EQ(bytes, r.out.bytes);
            EXPECT_EQ(writes, r.out.writes);
            EXPECT_EQ(seeks, r.out.seeks);
            EXPECT_EQ(header, headerBytes(r.w.header));
            EXPECT_EQ(offset, r.w.fileOffset);
        }
    }
    // Compared inside EXPECT_TRUE, so a mismatch reports the size of the stream and not its
    // contents.
    EXPECT_TRUE(expectedBytes(s.bytes) == r.out.bytes) << r.out.bytes.size() << " bytes";
    // Catches an OtherStream step that took effect after all, with later output going to the
    // second stream.
    EXPECT_TRUE(r.other.bytes.empty());
}

using S = WriterState;
constexpr Op H = Op::Header, E0 = Op::Element0, E1 = Op::Element1, B0 = Op::Bytes0, F = Op::Finish;

// Each row is a name, its steps and the bytes due at the end. In headerTwiceBeforeAnElement the
// second header succeeds and the result is still File01, so it replaces the first and is not
// appended. In rewrittenHeaderRefused a failed rewrite drops the state from HeaderWritten to
// Ready, and elements are refused until a header succeeds. A failed element or finish leads to
// Failed, which no later step leaves.
const Sequence kSequences[] = {
    {"inOrder", {{H, true, S::HeaderWritten}, {E0, true, S::ElementsWritten}, {E1, true, S::ElementsWritten},
                 {F, true, S::Finished}}, Expected::File01},
    {"elementsOrderedByWriting", {{H, true, S::HeaderWritten}, {E1, true, S::ElementsWritten},
                                  {E0, true, S::ElementsWritten}, {F, true, S::Finished}}, Expected::File10},
    {"elementBytesAsTheElement", {{H, true, S::HeaderWritten}, {B0, true, S::ElementsWritten},
                                  {E1, true, S::ElementsWritten}, {F, true, S::Finished}}, Expected::File01},
    // Out of order, then the file in order: nothing was touched before.
    {"beforeTheHeader", {{E0, false, S::Ready}, {E1, false, S::Ready}, {B0, false, S::Ready}, {F, false, S::Ready},
                         {H, true, S::HeaderWritten}, {E0, true, S::ElementsWritten},
                         {E1, true, S::ElementsWritten}, {F, true, S::Finished}}, Expected::File01},
    {"finishWithoutAnElement", {{H, true, S::HeaderWritten}, {F, false, S::HeaderWritten},
                                {E0, true, S::ElementsWritten}, {E1, true, S::ElementsWritten},
                                {F, true, S::Finished}}, Expected::File01},
    {"headerAfterAnElement", {{H, true, S::HeaderWritten}, {E0, true, S::ElementsWritten},
                              {H, false, S::ElementsWritten}, {E1, true, S::ElementsWritten},
                              {H, false, S::ElementsWritten}, {F, true, S::Finished}}, Expected::File01},
    {"headerTwiceBeforeAnElement", {{H, true, S::HeaderWritten}, {H, true, S::HeaderWritten},
                                    {E0, true, S::ElementsWritten}, {E1, true, S::ElementsWritten},
                                    {F, true, S::Finished}}, Expected::File01},
    {"elementTwice", {{H, true, S::HeaderWritten}, {E0, true, S::ElementsWritten}, {E0, false, S::ElementsWritten},
                      {B0, false, S::ElementsWritten}, {E1, true, S::ElementsWritten},
                      {E1, false, S::ElementsWritten}, {F, true, S::Finished}}, Expected::File01},
    {"noBytes", {{H, true, S::HeaderWritten}, {Op::Bytes0None, false, S::HeaderWritten},
                 {E0, true, S::ElementsWritten}, {E1, true, S::ElementsWritten}, {F, true, S::Finished}},
     Expected::File01},
    {"afterFinish", {{H, true, S::HeaderWritten}, {E0, true, S::ElementsWritten}, {E1, true, S::ElementsWritten},
                     {F, true, S::Finished}, {F, false, S::Finished}, {H, false, S::Finished},
                     {E0, false, S::Finished}, {B0, false, S::Finished}, {Op::OtherSize, false, S::Finished},
                     {Op::OtherStream, false, S::Finished}}, Expected::File01},
    // Header changes after writeHeader want it written again.
    {"changesAfterTheHeader", {{H, true, S::HeaderWritten}, {Op::SameSize, true, S::Ready}, {E0, false, S::Ready},
                               {H, true, S::HeaderWritten}, {Op::SameElement1, true, S::Ready},
                               {B0, false, S::Ready}, {H, true, S::HeaderWritten}, {Op::SameInfo, true, S::Ready},
                               {F, false, S::Ready}, {H, true, S::HeaderWritten}, {Op::SameStream, true, S::Ready},
                               {H, true, S::HeaderWritten}, {E0, true, S::ElementsWritten},
                               {E1, true, S::ElementsWritten}, {F, true, S::Finished}}, Expected::File01},
    // Once an element is out they change nothing.
    {"changesAfterAnElement", {{H, true, S::HeaderWritten}, {E0, true, S::ElementsWritten},
                               {Op::OtherSize, false, S::ElementsWritten},
                               {Op::OtherElement1, false, S::ElementsWritten},
                               {Op::OtherStream, false, S::ElementsWritten}, {E1, true, S::ElementsWritten},
                               {F, true, S::Finished}}, Expected::File01},
    // A header the stream refused may be written again.
    {"headerWriteRefused", {{Op::FailNextWrite, true, S::Ready}, {H, false, S::Ready}, {E0, false, S::Ready},
                            {H, true, S::HeaderWritten}, {E0, true, S::ElementsWritten},
                            {E1, true, S::ElementsWritten}, {F, true, S::Finished}}, Expected::File01},
    {"headerSeekRefused", {{Op::FailNextSeek, true, S::Ready}, {H, false, S::Ready}, {H, true, S::HeaderWritten},
                           {E0, true, S::ElementsWritten}, {E1, true, S::ElementsWritten}, {F, true, S::Finished}},
     Expected::File01},
    {"rewrittenHeaderRefused", {{H, true, S::HeaderWritten}, {Op::FailNextWrite, true, S::HeaderWritten},
                                {H, false, S::Ready}, {E0, false, S::Ready}, {H, true, S::HeaderWritten},
                                {E0, true, S::ElementsWritten}, {E1, true, S::ElementsWritten},
                                {F, true, S::Finished}}, Expected::File01},
    // A failure inside an element or finish ends the file.
    {"elementFailed", {{H, true, S::HeaderWritten}, {Op::FailNextWrite, true, S::HeaderWritten},
                       {E0, false, S::Failed}, {E0, false, S::Failed}, {E1, false, S::Failed},
                       {B0, false, S::Failed}, {H, false, S::Failed}, {F, false, S::Failed},
                       {Op::OtherSize, false, S::Failed}}, Expected::Header},
    {"elementBytesFailed", {{H, true, S::HeaderWritten}, {Op::FailNextWrite, true, S::HeaderWritten},
                            {B0, false, S::Failed}, {E0, false, S::Failed}, {E1, false, S::Failed},
                            {F, false, S::Failed}}, Expected::Header},
    {"finishFailed", {{H, true, S::HeaderWritten}, {E0, true, S::ElementsWritten}, {E1, true, S::ElementsWritten},
                      {Op::FailNextWrite, true, S::ElementsWritten}, {F, false, S::Failed}, {F, false, S::Failed},
                      {H, false, S::Failed}}, Expected::Unfinished01},
    {"finishSeekFailed", {{H, true, S::HeaderWritten}, {E0, true, S::ElementsWritten},
                          {E1, true, S::ElementsWritten}, {Op::FailNextSeek, true, S::ElementsWritten},
                          {F, false, S::Failed}, {F, false, S::Failed}}, Expected::Unfinished01},
};

// The generator replaces GoogleTest's index with the row's name, so a single sequence can be
// picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Writer, WriterOrder, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<Sequence>& i) { return std::string(i.param.name); });

// A write the stream takes short: fileOffset counts what it took, and the
// writer is done.
TEST(WriterOrder, ShortElementBytesCountWhatTheStreamTook) {
    WriterRun r;
    ASSERT_TRUE(r.w.writeHeader());
    // Armed after the header is written, so that the next write is the element's and not the
    // header's.
    r.out.shortWriteAt = r.out.writes + 1;
    EXPECT_FALSE(r.w.writeElementBytes(0, rgb16().data(), 24));
    // The header takes 2048 bytes and the stream accepts 23 of the 24 offered, so both the offset
    // and the stream's size are 2071. An offset of 2072 would mean the writer counted what it
    // asked for.
    EXPECT_EQ(2048u + 23, r.w.fileOffset);
    EXPECT_EQ(2048u + 23, r.out.bytes.size());
    EXPECT_EQ(WriterState::Failed, r.w.state());
    // A short write is as final as a refused one: finish may not complete a file whose element is
    // cut off.
    EXPECT_FALSE(r.w.finish());
}

// Without a stream nothing starts; the stream set afterwards is used.
TEST(WriterOrder, NoStreamThenAStream) {
    WriterRun r;
    r.w.setOutStream(nullptr);
    EXPECT_FALSE(r.w.writeHeader());
    // The failed header leaves the writer in Ready and not in Failed, which is why the same writer
    // can still produce a whole file below.
    EXPECT_EQ(WriterState::Ready, r.w.state());
    r.w.setOutStream(&r.out);
    ASSERT_TRUE(r.w.writeHeader());
    ASSERT_TRUE(r.w.writeElement(0, rgb16().data(), dpx::SampleType::UInt16));
    ASSERT_TRUE(r.w.writeElement(1, kLuma));
    ASSERT_TRUE(r.w.finish());
    // The complete file must match one whose stream was there from the start, so the early attempt
    // left no trace in the header or the offsets.
    EXPECT_TRUE(expectedBytes(Expected::File01) == r.out.bytes);
}

}  // namespace
