/*
 * Keeps the host's basic suite and plug-in reference in one shared state and offers handle
 * operations over two possible sources. A HostHandles object settles on the record's own
 * procedures at construction if there are enough of them; otherwise it acquires the basic suite's
 * handle service on first use. recordHost must therefore run before that first use, because
 * acquireSuite takes the basic suite from the shared state.
 */
#include "photoshop/host_utilities.h"

#include "sdk/pica/sp_basic_suite.h"
#include "sdk/photoshop/pi_handle_suite.h"

namespace kestrix {

namespace {

constexpr int16_t kFullHandleSuite = 6;  // newProc to unlockProc

const PSHandleSuite1* basicHandles(const void* suite) {
    return static_cast<const PSHandleSuite1*>(suite);
}

}  // namespace

HostUtilityState& hostUtilityState() {
    // Zeroed and built on the first call, so every caller shares one object whichever comes first.
    static HostUtilityState state{};
    return state;
}

void recordHost(const AboutRecord& about) {
    hostUtilityState().basic = about.sSPBasic;
    hostUtilityState().plugInRef = about.plugInRef;
}

void recordHost(const FormatRecord& record) {
    hostUtilityState().basic = record.sSPBasic;
    hostUtilityState().plugInRef = record.plugInRef;
}

HostHandles::HostHandles(const FormatRecord& record)
    : procs_(record.handleProcs && record.handleProcs->numHandleProcs >= kFullHandleSuite
                 ? record.handleProcs
                 : nullptr),
      basic_(nullptr),
      suite_(nullptr),
      triedSuite_(false) {}

HostHandles::~HostHandles() {
    // Released through the suite pointer saved at acquisition, since a later recordHost may have
    // changed the shared one.
    if (suite_) basic_->ReleaseSuite(kPSHandleSuite, kPSHandleSuiteVersion1);
}

bool HostHandles::acquireSuite() {
    if (!triedSuite_) {
        // Set before the attempt so that a failure is remembered and the host is asked at most
        // once per object.
        triedSuite_ = true;
        SPBasicSuite* basic = hostUtilityState().basic;
        const void* suite = nullptr;
        if (basic && basic->AcquireSuite &&
            basic->AcquireSuite(kPSHandleSuite, kPSHandleSuiteVersion1, &suite) == 0 && suite) {
            basic_ = basic;
            suite_ = suite;
        }
    }
    return suite_ != nullptr;
}

Handle HostHandles::create(int32_t size) {
    // Once the record's procedures are chosen there is no fallback, even if this one is null;
    // handles from the two sources must not be mixed.
    if (procs_) return procs_->newProc ? procs_->newProc(size) : nullptr;
    if (!acquireSuite() || !basicHandles(suite_)->New) return nullptr;
    return basicHandles(suite_)->New(size);
}

int32_t HostHandles::size(Handle h) {
    if (!h) return 0;
    if (procs_) return procs_->getSizeProc ? procs_->getSizeProc(h) : 0;
    if (!acquireSuite() || !basicHandles(suite_)->GetSize) return 0;
    return basicHandles(suite_)->GetSize(h);
}

bool HostHandles::resize(Handle h, int32_t newSize) {
    if (!h) return false;
    if (procs_) return procs_->setSizeProc && procs_->setSizeProc(h, newSize) == 0;
    if (!acquireSuite() || !basicHandles(suite_)->SetSize) return false;
    return basicHandles(suite_)->SetSize(h, newSize) == 0;
}

Ptr HostHandles::lock(Handle h) {
    if (!h) return nullptr;
    if (procs_) return procs_->lockProc ? procs_->lockProc(h, 1) : nullptr;
    if (!acquireSuite() || !basicHandles(suite_)->SetLock) return nullptr;
    // Starts as null so that a SetLock that fills in nothing is reported as a failed lock.
    Ptr address = nullptr;
    Boolean wasLocked = 0;
    basicHandles(suite_)->SetLock(h, 1, &address, &wasLocked);
    return address;
}

void HostHandles::unlock(Handle h) {
    if (!h) return;
    if (procs_) {
        if (procs_->unlockProc) procs_->unlockProc(h);
        return;
    }
    if (!acquireSuite() || !basicHandles(suite_)->SetLock) return;
    Ptr address = nullptr;
    Boolean wasLocked = 0;
    basicHandles(suite_)->SetLock(h, 0, &address, &wasLocked);
}

}  // namespace kestrix
