// A plug-in's copy of the DPX library puts its thread provider on the
// process's one OpenEXR pool when it is loaded. The pool outlives the
// plug-in, so unloading the plug-in must leave it working.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include <atomic>
#include <string>

#include "hosts/common/plugin_library.h"

namespace {

const std::string kPlugin = KESTRIX_BINARY_DIR "/bin/Kestrix.8bi";

class CountTask : public IlmThread::Task {
public:
    CountTask(IlmThread::TaskGroup* g, std::atomic<int>& ran) : IlmThread::Task(g), ran_(ran) {}
    void execute() override { ran_.fetch_add(1); }

private:
    std::atomic<int>& ran_;
};

}  // namespace

TEST(PluginPool, PoolWorksAfterThePluginIsUnloaded) {
    auto& pool = IlmThread::ThreadPool::globalThreadPool();
    for (int load = 0; load < 2; ++load) {
        { kestrix::host::PluginLibrary plugin(kPlugin); }
        pool.setNumThreads(3);
        EXPECT_EQ(pool.numThreads(), 3);
        std::atomic<int> ran{0};
        {
            IlmThread::TaskGroup group;
            for (int i = 0; i < 100; ++i) IlmThread::ThreadPool::addGlobalTask(new CountTask(&group, ran));
        }
        EXPECT_EQ(ran.load(), 100);
        pool.setNumThreads(0);
    }
}
