#pragma once

#include <cstdint>

namespace vellumet
{
// One playing event from the page, queued for the audio thread.
struct PageEvent
{
    enum Type : std::int32_t
    {
        on = 0,      // note, velocity 0..1
        off = 1,     // hits have no note-off: discarded
        cc = 2,      // discarded
        at = 3,      // discarded
        bend = 4,    // value -1..1
        sus = 5,     // discarded
        panic = 6
    };

    std::int32_t type = 0;
    std::int32_t note = 0;
    float value = 0;
};
} // namespace vellumet
