#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

namespace vellumet
{
// Whether n samples are all zero. Bits rather than comparisons: a NaN is not
// silence, a negative zero is. Runs in a few nanoseconds per hundred samples.
inline bool isSilent (const float* x, int n) noexcept
{
    std::uint32_t any = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        any |= bits & 0x7fffffffu;
    }
    return any == 0;
}

// Whether the output stages may skip silence they are at rest in. Always on
// in use; tests and the bench turn it off to compare with the full work.
inline std::atomic<bool> silenceSkipping { true };

inline bool skippingSilence() noexcept { return silenceSkipping.load (std::memory_order_relaxed); }
} // namespace vellumet
