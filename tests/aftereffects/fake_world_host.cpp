/*
 * Backs the iterate, world and world transform suites with plain byte vectors. The suites are
 * tables of C function pointers with no argument for this object, so the constructor fills them
 * with lambdas that go through one file-level pointer to the live instance, and a second host
 * would take over the first one's calls. Worlds come from make with guard bytes after each row,
 * and later calls recognise a world by its data pointer. Disposing only marks the storage dead;
 * its bytes stay, so paddingIntact covers disposed worlds too.
 */
#include "tests/aftereffects/fake_world_host.h"

#include <cstring>

namespace kestrix::test {

namespace {

// Makes rowbytes differ from the pixel bytes: 5 ARGB32 pixels take 20 bytes in a row of 32, so
// code that ignores rowbytes writes into the guard bytes.
constexpr A_long kPadding = 12;
constexpr uint8_t kPaddingByte = 0xEE;
FakeWorldHost* current = nullptr;

size_t pixelSize(PF_PixelFormat format) {
    switch (format) {
    case PF_PixelFormat_ARGB32: return 4;
    case PF_PixelFormat_ARGB64: return 8;
    case PF_PixelFormat_ARGB128: return 16;
    default: return 0;
    }
}

}  // namespace

FakeWorldHost::FakeWorldHost() : registry_(memory_) {
    current = this;
    iterate_.AEGP_IterateGeneric = [](A_long n, void* refcon, AEGP_IterateGenericFunc fn) {
        return current->iterate(n, refcon, fn);
    };
    worlds_.PF_NewWorld = [](PF_ProgPtr, A_long w, A_long h, PF_Boolean, PF_PixelFormat f, PF_EffectWorld* out) {
        return current->newWorld(w, h, f, out);
    };
    worlds_.PF_DisposeWorld = [](PF_ProgPtr, PF_EffectWorld* w) { return current->disposeWorld(w); };
    worlds_.PF_GetPixelFormat = [](const PF_EffectWorld* w, PF_PixelFormat* f) { return current->pixelFormat(w, f); };
    transform_.copy = [](PF_ProgPtr, const PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect*, const PF_Rect*) {
        return current->copy(src, dst);
    };
    registry_.add(kAEGPIterateSuite, kAEGPIterateSuiteVersion1, &iterate_);
    registry_.add(kPFWorldSuite, kPFWorldSuiteVersion2, &worlds_);
    registry_.add(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1, &transform_);
}

FakeWorldHost::~FakeWorldHost() { current = nullptr; }

FakeWorldHost::Storage& FakeWorldHost::make(A_long width, A_long height, PF_PixelFormat format) {
    Storage s{format, width, height, A_long(size_t(width) * pixelSize(format) + kPadding), {}};
    // The extra byte keeps the vector non-empty at height 0, so each world still has a data
    // pointer of its own to be found by.
    s.bytes.assign(size_t(s.rowbytes) * size_t(height > 0 ? height : 0) + 1, kPaddingByte);
    for (A_long y = 0; y < height; ++y)
        std::memset(s.bytes.data() + size_t(y) * size_t(s.rowbytes), 0, size_t(width) * pixelSize(format));
    // A list never moves its elements, so the reference returned here holds while more worlds are
    // made.
    storage_.push_back(std::move(s));
    return storage_.back();
}

PF_EffectWorld& FakeWorldHost::world(A_long width, A_long height, PF_PixelFormat format) {
    Storage& s = make(width, height, format);
    hostWorlds_.push_back(PF_EffectWorld{0, s.bytes.data(), s.rowbytes, width, height});
    return hostWorlds_.back();
}

FakeWorldHost::Storage* FakeWorldHost::find(const void* data) const {
    for (const Storage& s : storage_)
        if (s.live && s.bytes.data() == data) return const_cast<Storage*>(&s);
    return nullptr;
}

bool FakeWorldHost::paddingIntact() const {
    for (const Storage& s : storage_) {
        const size_t used = size_t(s.width) * pixelSize(s.format);
        for (A_long y = 0; y < s.height; ++y)
            for (size_t b = used; b < size_t(s.rowbytes); ++b)
                if (s.bytes[size_t(y) * size_t(s.rowbytes) + b] != kPaddingByte) return false;
    }
    return true;
}

// Runs the rows one after another on the calling thread; with threads = 2, rows 0 to 4 get thread
// 0, 1, 0, 1, 0. The first error ends the loop and is returned.
A_Err FakeWorldHost::iterate(A_long iterations, void* refcon, AEGP_IterateGenericFunc fn) {
    threadOfRow.clear();
    for (A_long i = 0; i < iterations; ++i) {
        const A_long thread = i % threads;
        threadOfRow.push_back(thread);
        if (const A_Err err = fn(refcon, thread, i, iterations)) return err;
    }
    return A_Err_NONE;
}

A_Err FakeWorldHost::newWorld(A_long width, A_long height, PF_PixelFormat format, PF_EffectWorld* out) {
    *out = PF_EffectWorld{};
    // out was cleared first, so either refusal leaves the caller a world with null data.
    if (newWorldFails) return PF_Err_OUT_OF_MEMORY;
    if (width < 0 || height < 0 || pixelSize(format) == 0) return PF_Err_BAD_CALLBACK_PARAM;
    Storage& s = make(width, height, format);
    *out = PF_EffectWorld{0, s.bytes.data(), s.rowbytes, width, height};
    ++worldsMade;
    return A_Err_NONE;
}

A_Err FakeWorldHost::disposeWorld(PF_EffectWorld* w) {
    Storage* s = find(w->data);
    if (!s) return PF_Err_BAD_CALLBACK_PARAM;
    s->live = false;
    ++worldsDisposed;
    return A_Err_NONE;
}

A_Err FakeWorldHost::pixelFormat(const PF_EffectWorld* w, PF_PixelFormat* format) const {
    const Storage* s = find(w->data);
    *format = s ? s->format : PF_PixelFormat_INVALID;
    return s ? A_Err(A_Err_NONE) : A_Err(PF_Err_BAD_CALLBACK_PARAM);
}

A_Err FakeWorldHost::copy(const PF_EffectWorld* src, PF_EffectWorld* dst) {
    const Storage* from = find(src->data);
    const Storage* to = find(dst->data);
    if (!from || !to || from->format != to->format) return PF_Err_BAD_CALLBACK_PARAM;
    const size_t bytes = pixelSize(from->format);
    for (A_long y = 0; y < dst->height; ++y) {
        // Rounds down to a source row, in 64 bits so the product cannot overflow: 6 source rows
        // into 3 give 0, 2, 4. Columns work the same way, and 8 into 5 give 0, 1, 3, 4, 6.
        const A_long sy = A_long(int64_t(y) * src->height / dst->height);
        for (A_long x = 0; x < dst->width; ++x) {
            const A_long sx = A_long(int64_t(x) * src->width / dst->width);
            std::memcpy(static_cast<uint8_t*>(dst->data) + int64_t(y) * dst->rowbytes + size_t(x) * bytes,
                        static_cast<const uint8_t*>(src->data) + int64_t(sy) * src->rowbytes + size_t(sx) * bytes,
                        bytes);
        }
    }
    ++copies;
    return A_Err_NONE;
}

}  // namespace kestrix::test
