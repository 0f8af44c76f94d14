// One decoded row copied into a host frame row, as a task on the global pool:
// CopyRowTask<unsigned short, Pixel16> for 'Bgra' frames and
// CopyRowTask<unsigned char, Pixel8> for 'bgra'. Each task writes exactly
// `width` pixels of its own destination row and reads only its source row.
#pragma once

#include <IlmThreadPool.h>

#include <cstdint>

#include "dpx/task_sync.h"
#include "plugin_common/channel_layout.h"
#include "premiere/channel_sources.h"
#include "premiere/host_pixels.h"

template <typename Sample, typename Pixel>
class CopyRowTask : public IlmThread::Task {
public:
    CopyRowTask(IlmThread::TaskGroup* group, const Sample* source, Pixel* destination, uint8_t descriptor,
                int32_t width)
        : IlmThread::Task(group), source(source), destination(destination), descriptor(descriptor), width(width) {}

    // Writes nothing for a descriptor a host cannot show; callers refuse those
    // before they queue a row.
    void execute() override {
        using kestrix::plugin::ChannelLayout;
        switch (kestrix::plugin::channelLayout(descriptor)) {
        case ChannelLayout::Grey: copy<ChannelLayout::Grey>(); break;
        case ChannelLayout::RGB: copy<ChannelLayout::RGB>(); break;
        case ChannelLayout::RGBA: copy<ChannelLayout::RGBA>(); break;
        case ChannelLayout::ABGR: copy<ChannelLayout::ABGR>(); break;
        case ChannelLayout::NotShowable: break;
        }
        dpx::taskFinished(_group);
    }

    const Sample* source;  // first sample of the decoded row, in file order; not owned
    Pixel* destination;    // first pixel of the host row; not owned
    uint8_t descriptor;    // element 0's
    int32_t width;         // pixels

private:
    template <kestrix::plugin::ChannelLayout layout>
    void copy() {
        constexpr kestrix::premiere::ChannelSources c = kestrix::premiere::channelSources(layout);
        const Sample* s = source;
        Pixel* d = destination;
        for (int32_t x = 0; x < width; ++x, s += c.stride, ++d) {
            d->b = Pixel::fromSample(s[c.blue]);
            d->g = Pixel::fromSample(s[c.green]);
            d->r = Pixel::fromSample(s[c.red]);
            if constexpr (c.alpha < 0) d->a = Pixel::kOpaque;
            else d->a = Pixel::fromSample(s[c.alpha]);
        }
    }
};
