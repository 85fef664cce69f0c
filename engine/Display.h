#pragma once

#include <array>

namespace vellumet
{
// What the page's display shows of the engine. The tick sends it as eight
// numbers in this order (values()).
struct Display
{
    static constexpr int kSize = 8;

    double hitsSounding = 0;
    double ringModesLive = 0;
    double lastNote = -1;
    double audioLoad = 0;  // the engine leaves it 0: the processor measures the load
    double lastHit = -1;
    double mute = 0;
    double lastInstrument = 3;
    double unused = 0;

    std::array<double, kSize> values() const noexcept
    {
        return { hitsSounding, ringModesLive, lastNote, audioLoad, lastHit, mute, lastInstrument, unused };
    }
};
} // namespace vellumet
