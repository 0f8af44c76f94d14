// Reader calls in each state: a decode or loadUserData without a header
// loaded from the attached stream fails, says why, and reads nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dpx/reader.h"
#include "tests/support/dpx_fixture.h"

namespace {

namespace fixture = kestrix::test::fixture;
using dpx::ReadError;
using dpx::Region;
using dpx::SampleType;
using fixture::MemoryInStream;

// A 3 x 2 RGB file with 4 bytes of user data; `first` sets its first sample.
std::vector<uint8_t> rgbFile(uint64_t first) {
    const fixture::Layout layout = fixture::sized(3, 2);
    std::vector<uint64_t> samples = fixture::rampSamples(layout);
    samples[0] = first;
    return fixture::file(layout, samples, [](dpx::HeaderRecord& h) { h.userSize = 4; });
}

enum class State {
    Fresh,          // constructed
    Attached,       // a stream attached, no header loaded
    Loaded,         // its header loaded
    LoadFailed,     // loaded, then a second load failed
    Reattached,     // loaded, then another stream attached
    Detached,       // loaded, then attachStream(nullptr)
    LoadedAgain,    // reattached and loaded again
};

enum class Call { DecodeRegion, DecodeImage, DecodeElementRegion, DecodeElementImage, LoadUserData };

struct Readers {
    MemoryInStream a{rgbFile(11)};
    MemoryInStream b{rgbFile(22)};
    dpx::Reader reader;

    // The stream the reader ends up with, or null.
    MemoryInStream* enter(State s) {
        if (s == State::Fresh) return nullptr;
        reader.attachStream(&a);
        if (s == State::Attached) return &a;
        EXPECT_TRUE(reader.loadHeader());
        switch (s) {
        case State::LoadFailed:
            a.failFrom = 100;
            EXPECT_FALSE(reader.loadHeader());
            a.failFrom = UINT64_MAX;  // the stream would serve every byte now
            return &a;
        case State::Reattached: reader.attachStream(&b); return &b;
        case State::Detached: reader.attachStream(nullptr); return nullptr;
        case State::LoadedAgain:
            reader.attachStream(&b);
            EXPECT_TRUE(reader.loadHeader());
            return &b;
        default: return &a;
        }
    }

    bool call(Call c, void* buffer) {
        Region region{0, 0, 2, 1};
        switch (c) {
        case Call::DecodeRegion: return reader.decodeRegion(buffer, SampleType::UInt8, region, 50);
        case Call::DecodeImage: return reader.decodeImage(buffer, SampleType::UInt16, 50);
        case Call::DecodeElementRegion: return reader.decodeElementRegion(0, buffer, region);
        case Call::DecodeElementImage: return reader.decodeElementImage(0, buffer);
        case Call::LoadUserData: return reader.loadUserData(buffer);
        }
        return false;
    }
};

struct StateCase {
    State state;
    const char* name;
    ReadError error;     // None: every call succeeds
    uint8_t firstSample;  // from the stream read, when it succeeds
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class ReaderOrder : public testing::TestWithParam<StateCase> {};

TEST_P(ReaderOrder, EveryCall) {
    const StateCase& c = GetParam();
    for (Call call : {Call::DecodeRegion, Call::DecodeImage, Call::DecodeElementRegion, Call::DecodeElementImage,
                      Call::LoadUserData}) {
        SCOPED_TRACE("call " + std::to_string(static_cast<int>(call)));
        Readers r;
        MemoryInStream* stream = r.enter(c.state);
        const int reads = r.a.reads + r.b.reads, seeks = r.a.seeks + r.b.seeks;
        std::vector<uint8_t> buffer(64, 0xAB);
        const bool ok = r.call(call, buffer.data());
        EXPECT_EQ(c.error == ReadError::None, ok);
        EXPECT_EQ(c.error, r.reader.lastError()) << dpx::readErrorText(r.reader.lastError());
        if (!ok) {
            EXPECT_EQ(reads, r.a.reads + r.b.reads) << "nothing read";
            EXPECT_EQ(seeks, r.a.seeks + r.b.seeks) << "nothing sought";
            EXPECT_EQ(std::vector<uint8_t>(64, 0xAB), buffer) << "buffer untouched";
        } else if (call != Call::LoadUserData) {
            ASSERT_TRUE(stream);
            const uint16_t first = call == Call::DecodeImage ? buffer[0] | buffer[1] << 8 : buffer[0];
            EXPECT_EQ(call == Call::DecodeImage ? c.firstSample * 257 : c.firstSample, first);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderOrder,
    testing::Values(StateCase{State::Fresh, "fresh", ReadError::NoStream, 0},
                    StateCase{State::Attached, "attached", ReadError::NoHeader, 0},
                    StateCase{State::Loaded, "loaded", ReadError::None, 11},
                    StateCase{State::LoadFailed, "loadFailed", ReadError::NoHeader, 0},
                    StateCase{State::Reattached, "reattached", ReadError::NoHeader, 0},
                    StateCase{State::Detached, "detached", ReadError::NoStream, 0},
                    StateCase{State::LoadedAgain, "loadedAgain", ReadError::None, 22}),
    [](const testing::TestParamInfo<StateCase>& i) { return std::string(i.param.name); });

TEST(ReaderOrder, NoHeaderText) { EXPECT_STREQ("no header loaded", dpx::readErrorText(ReadError::NoHeader)); }

}  // namespace
