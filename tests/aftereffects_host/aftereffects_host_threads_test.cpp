// The simulated After Effects' iteration threads, seen from the fixture
// module's draw: several real threads with thread index 0 the caller, the abort
// check answered at a row, and a failing row that stops the iteration.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "hosts/aftereffects/aftereffects_host.h"
#include "tests/aftereffects_host/fixture_access.h"
#include "tests/support/testing.h"

namespace {

namespace ae = kestrix::host::aftereffects;
using kestrix::fixture::FixtureControl;

// Imports a small footage file through the host and compares two accounts of the draw's row
// iteration: the host's IterationRecord and the counters the module left in its control block.
// SetUp resets that block and asks for 64 rows. Each test then sets its switches before
// importFile, because the module reads them during the draw. The two tests that loop over thread
// counts reset the block again for each case, since row counts and the first abort answer would
// otherwise carry over.
class AeHostThreads : public ::testing::Test {
protected:
    void SetUp() override {
        control = kestrix::fixture::resetFixtureControl();
        ASSERT_NE(control, nullptr);
        control->footageHeight = 64;
        footage = dir.file("clip.fix");
        kestrix::test::writeFile(footage, {'F', 'I', 'X', 'T'});
    }

    // The draw's call record and the iteration it made.
    static const ae::IterationRecord& iterationOf(const ae::ImportReport& report) {
        // The result points into the report, so the report must outlive it. A draw with no
        // iteration, or with two, does not match and ends in the failure below.
        for (const ae::CallRecord& c : report.calls)
            if (c.entry == "AEIO_DrawSparseFrame" && c.iterations.size() == 1) return c.iterations[0];
        ADD_FAILURE() << "no draw with one iteration";
        // Static, so the reference stays valid after the return and the caller's checks run on an
        // empty record.
        static const ae::IterationRecord none;
        return none;
    }

    kestrix::test::TempDir dir;
    FixtureControl* control = nullptr;
    std::string footage;
};

TEST_F(AeHostThreads, RowsRunOnSeveralThreadsWithIndexZeroOnTheCallingThread) {
    control->waitForHelper = true;  // thread 0 holds its first row until another thread has run one
    ae::LoadOptions load;
    load.iterateThreads = 4;
    ae::AfterEffectsHost host(KESTRIX_AE_FIXTURE, load);
    const ae::ImportReport report = host.importFile(footage);
    ASSERT_TRUE(report.ok());
    const ae::IterationRecord& it = iterationOf(report);
    EXPECT_EQ(it.iterations, 64);
    EXPECT_EQ(it.calls, 64);
    EXPECT_EQ(it.threads, 4);
    EXPECT_TRUE(it.eachIndexOnce);
    std::set<std::thread::id> threads;
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(control->rows[t].load(), it.callsPerThread[size_t(t)]) << t;
        // An index that got no row still has the default thread id, which would count as one more
        // thread in the set.
        if (control->rows[t] > 0) threads.insert(control->threadOf[t]);
    }
    EXPECT_GE(control->rows[0].load(), 1);
    EXPECT_EQ(control->threadOf[0], control->drawCaller) << "thread index 0 is the thread of the host call";
    // Two is all the wait guarantees: a helper may find no row left, so four would make the test
    // depend on timing.
    EXPECT_GE(threads.size(), 2u) << "real threads";
    for (int t = 4; t < kestrix::fixture::kMaxThreads; ++t) EXPECT_EQ(control->rows[t].load(), 0);
}

TEST_F(AeHostThreads, TheAbortCheckAnswersAtItsRow) {
    struct Case {
        int threads;
        A_long abortAtRow;
        A_long calls;  // expected row calls; -1: as many as the other threads took meanwhile
    };
    // The abort is asked after a row is drawn, so one thread stopping at row 5 has called rows 0
    // to 5, six calls, and stopping at row 0 makes one.
    const Case cases[] = {{1, 5, 6}, {1, 0, 1}, {4, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, row " + std::to_string(c.abortAtRow));
        control = kestrix::fixture::resetFixtureControl();
        control->footageHeight = 64;
        // The delay comes before the abort question, so the other threads have time to take rows
        // while row 0 is pending.
        control->rowDelayMicroseconds = 100;
        ae::LoadOptions load;
        load.iterateThreads = c.threads;
        ae::AfterEffectsHost host(KESTRIX_AE_FIXTURE, load);
        ae::ImportOptions options;
        options.draw.abortAtRow = c.abortAtRow;
        const ae::ImportReport report = host.importFile(footage, options);
        EXPECT_EQ(report.resultOf("AEIO_DrawSparseFrame"), PF_Interrupt_CANCEL);
        EXPECT_FALSE(report.drawn);
        EXPECT_EQ(report.draw.abortAnsweredAfterRow, c.abortAtRow);
        EXPECT_EQ(control->abortAnswer, PF_Interrupt_CANCEL);
        const ae::IterationRecord& it = iterationOf(report);
        EXPECT_EQ(it.result, PF_Interrupt_CANCEL);
        if (c.calls >= 0) {
            EXPECT_EQ(it.calls, c.calls);
            // A single thread asks once after each row, so polls and calls agree.
            EXPECT_EQ(report.draw.abortPolls, c.calls);
        } else {
            EXPECT_TRUE(it.eachIndexOnce);  // thread 0 always takes row 0, so the stop comes
        }
        EXPECT_TRUE(report.problems.empty());
        EXPECT_TRUE(host.shutdown().clean());
    }
}

TEST_F(AeHostThreads, WithoutAbortFunctionOrRefconNothingIsPolled) {
    ae::AfterEffectsHost host(KESTRIX_AE_FIXTURE);
    for (bool noFunction : {true, false}) {
        ae::ImportOptions options;
        // Row 0 would cancel the draw at once if anything were polled, so an ok report proves the
        // point along with the count.
        options.draw.abortAtRow = 0;
        options.draw.noAbortFunction = noFunction;
        // Each pass takes away exactly one of the two; drawRow needs both before it asks.
        options.draw.noInterruptRefcon = !noFunction;
        const ae::ImportReport report = host.importFile(footage, options);
        EXPECT_TRUE(report.ok());
        EXPECT_EQ(report.draw.abortPolls, 0);
    }
}

TEST_F(AeHostThreads, AFailingRowStopsTheIterationWithItsResult) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        control = kestrix::fixture::resetFixtureControl();
        control->footageHeight = 64;
        control->failRow = 3;
        ae::LoadOptions load;
        load.iterateThreads = threads;
        ae::AfterEffectsHost host(KESTRIX_AE_FIXTURE, load);
        const ae::ImportReport report = host.importFile(footage);
        EXPECT_EQ(report.resultOf("AEIO_DrawSparseFrame"), A_Err_GENERIC);
        const ae::IterationRecord& it = iterationOf(report);
        EXPECT_EQ(it.result, A_Err_GENERIC);
        EXPECT_TRUE(it.eachIndexOnce);
        if (threads == 1) {
            // Rows 0, 1, 2 and the failing 3.
            EXPECT_EQ(it.calls, 4);
        }
        // With four threads the others may have taken rows before the stop reached them, so the
        // count has just an upper bound.
        EXPECT_LE(it.calls, 64);
    }
}

}  // namespace
