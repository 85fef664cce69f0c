#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <limits>

#include "VellumetParams.h"

namespace vellumet
{
// Copies host parameter values that moved since the last block into the engine.
//
// `lastCopied` holds the host value last seen per parameter (NaN forces a copy).
// The modulation wheel sets the engine's `mute` directly and reaches the host
// parameter only later, when the timer pushes it; so `mute` is taken from the
// host only when the host's own value moves, never merely because it differs
// from the wheel, and a move onto the last pushed value is the push's echo.
class ParameterMirror
{
public:
    ParameterMirror() noexcept { forceAll(); }

    void forceAll() noexcept { lastCopied.fill (std::numeric_limits<double>::quiet_NaN()); }

    template <typename Synth>
    void copy (Synth& synth, const std::atomic<float>* const* raw, float lastPushedMute) noexcept
    {
        for (int i = 0; i < kParamCount; ++i)
        {
            const float v = raw[i]->load (std::memory_order_relaxed);

            if ((double) v == lastCopied[i])
                continue;

            // After construction or a prepare the engine holds its defaults:
            // every value goes in, an echo included.
            const bool forced = std::isnan (lastCopied[i]);
            lastCopied[i] = v;

            if (i == pMute && ! forced && v == lastPushedMute)
                continue;

            synth.setParam (i, (double) v);
        }
    }

    double lastCopiedValue (int index) const noexcept { return lastCopied[(size_t) index]; }

private:
    std::array<double, kParamCount> lastCopied;
};
} // namespace vellumet
