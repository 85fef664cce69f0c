#pragma once

#include <juce_core/juce_core.h>

#include <array>

#include "PageEvent.h"

namespace vellumet
{
// Single producer (the editor, message thread), single consumer (the audio
// block). Neither side waits; one slot always stays free, so 511 events fit.
class PageEventQueue
{
public:
    static constexpr int kSize = 512;

    // A full queue drops the event.
    bool push (const PageEvent& e) noexcept
    {
        if (eventFifo.getFreeSpace() < 1)
            return false;

        const auto w = eventFifo.write (1);  // published when `w` goes out of scope
        eventSlots[(size_t) (w.blockSize1 > 0 ? w.startIndex1 : w.startIndex2)] = e;
        return true;
    }

    // Hands every event ready now to `fn`, in order, then frees them all at once.
    template <typename Fn>
    void drain (Fn&& fn) noexcept
    {
        const auto r = eventFifo.read (eventFifo.getNumReady());
        r.forEach ([&] (int index) { fn (eventSlots[(size_t) index]); });
    }

    int waiting() const noexcept { return eventFifo.getNumReady(); }

private:
    juce::AbstractFifo eventFifo { kSize };
    std::array<PageEvent, kSize> eventSlots {};
};
} // namespace vellumet
