// The host suites of one host call, and the memory handles it works with.
//
// A call makes one HostSuites on the basic suite it was given. Each suite is
// acquired by name and version the first time the call asks for it, and every
// suite acquired is released when the HostSuites goes. A suite the host does
// not give (or gives with an empty entry) throws SuiteMissing, which the
// call's guard turns into PF_Err_BAD_CALLBACK_PARAM.
#pragma once

#include <cstdint>

#include "sdk/aftereffects/ae_errors.h"
#include "sdk/aftereffects/aegp_io_in_suite.h"
#include "sdk/aftereffects/aegp_io_out_suite.h"
#include "sdk/aftereffects/aegp_iterate_suite.h"
#include "sdk/aftereffects/aegp_memory_suite.h"
#include "sdk/aftereffects/aegp_register_suite.h"
#include "sdk/aftereffects/aegp_utility_suite.h"
#include "sdk/aftereffects/aeio_basic_data.h"
#include "sdk/aftereffects/pf_world_suite.h"
#include "sdk/aftereffects/pf_world_transform_suite.h"
#include "sdk/pica/sp_basic_suite.h"

namespace kestrix::aftereffects {

struct SuiteMissing {};

class HostSuites {
public:
    explicit HostSuites(const SPBasicSuite* basic);  // null: every suite is missing
    ~HostSuites();
    HostSuites(const HostSuites&) = delete;
    HostSuites& operator=(const HostSuites&) = delete;

    const AEGP_RegisterSuite6& registration();
    const AEGP_UtilitySuite11& utility();
    const AEGP_IOInSuite5& ioIn();
    const AEGP_IOOutSuite7& ioOut();
    const AEGP_MemorySuite1& memory();
    const AEGP_IterateSuite1& iterate();
    const PF_WorldSuite2& world();
    const PF_WorldTransformSuite1& worldTransform();

    enum Slot { Register, Utility, IoIn, IoOut, Memory, Iterate, World, WorldTransform, kSlots };

private:
    const void* acquire(Slot slot);

    const SPBasicSuite* basic_;
    const void* suites_[kSlots] = {};
};

// Runs a host call's body; nothing thrown leaves it. A missing suite gives
// PF_Err_BAD_CALLBACK_PARAM, anything else `failure`.
template <typename Body>
A_Err guarded(A_Err failure, Body&& body) noexcept {
    try {
        return body();
    } catch (const SuiteMissing&) {
        return PF_Err_BAD_CALLBACK_PARAM;
    } catch (...) {
        return failure;
    }
}

// A function-table entry's body, run on the suites of its basic data.
template <typename Body>
A_Err moduleCall(const AEIO_BasicData* basic, A_Err failure, Body&& body) noexcept {
    return guarded(failure, [&]() -> A_Err {
        if (!basic) return PF_Err_BAD_CALLBACK_PARAM;
        HostSuites suites(basic->pica_basicP);
        return body(suites);
    });
}

// A memory handle the module made: freed when it goes, unless handed over.
class OwnedHandle {
public:
    OwnedHandle(const AEGP_MemorySuite1& memory, AEGP_MemHandle handle) : memory_(memory), handle_(handle) {}
    ~OwnedHandle() {
        if (handle_) memory_.AEGP_FreeMemHandle(handle_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    AEGP_MemHandle get() const { return handle_; }
    AEGP_MemHandle release() {
        AEGP_MemHandle h = handle_;
        handle_ = nullptr;
        return h;
    }
    // Frees it now; the host's result.
    A_Err free() {
        const A_Err err = memory_.AEGP_FreeMemHandle(handle_);
        handle_ = nullptr;
        return err;
    }

private:
    const AEGP_MemorySuite1& memory_;
    AEGP_MemHandle handle_;
};

// A new zero-filled handle of `size` bytes owned by the module, described by
// `what`; a null handle when the host refuses (its result in `err`).
AEGP_MemHandle newHandle(const AEGP_MemorySuite1& memory, const char* what, uint64_t size, A_Err* err = nullptr);

// A lock on a handle for the rest of a scope. A null handle locks nothing.
class HandleLock {
public:
    HandleLock(const AEGP_MemorySuite1& memory, AEGP_MemHandle handle);
    ~HandleLock();
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;

    A_Err result() const { return result_; }  // the lock's own result
    void* data() const { return data_; }      // null when nothing is locked
    template <typename T>
    T* as() const {
        return static_cast<T*>(data_);
    }
    void unlock();

private:
    const AEGP_MemorySuite1& memory_;
    AEGP_MemHandle handle_;
    void* data_ = nullptr;
    A_Err result_ = A_Err_NONE;
    bool locked_ = false;
};

// A path handle the host made for the module (AEGP_GetInSpecFilePath,
// AEGP_GetOutSpecFilePath): locked for a scope, then freed, as its new owner.
class HostPath {
public:
    HostPath(const AEGP_MemorySuite1& memory, AEGP_MemHandle handle);
    // The UTF-16 path, or null when there is no handle, it cannot be locked, or
    // it holds no terminated text.
    const char16_t* text() const { return text_; }

private:
    OwnedHandle owned_;
    HandleLock lock_;
    const char16_t* text_ = nullptr;
};

// A world the module makes for the rest of a scope, released when it goes.
class OwnedWorld {
public:
    explicit OwnedWorld(const PF_WorldSuite2& suite) : suite_(suite) {}
    ~OwnedWorld();
    OwnedWorld(const OwnedWorld&) = delete;
    OwnedWorld& operator=(const OwnedWorld&) = delete;

    // A new world, pixels not cleared. The host's error, or A_Err_ALLOC when it
    // answers 0 without pixels; then nothing is made and nothing may be drawn.
    A_Err make(A_long width, A_long height, PF_PixelFormat format);
    PF_EffectWorld& world() { return world_; }

private:
    const PF_WorldSuite2& suite_;
    PF_EffectWorld world_{};
    bool made_ = false;
};

}  // namespace kestrix::aftereffects
