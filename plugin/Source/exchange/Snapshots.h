#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "Display.h"

// What the audio block publishes for the editor's tick, and how either side
// touches it. Every operation is wait-free and allocation-free; only the
// waveform's write position carries ordering.

namespace vellumet
{
constexpr int kWaveLength = 2048;
constexpr int kVizSize = Display::kSize;

using WaveRing = std::atomic<float>[kWaveLength];

// The engine's output before the room: the average of both channels, or the
// one (already folded) channel of a mono bus when `right` is null.
inline void captureWaveform (WaveRing& ring, std::atomic<std::int32_t>& writePos,
                             const float* left, const float* right, int n) noexcept
{
    int pos = writePos.load (std::memory_order_relaxed);

    for (int i = 0; i < n; ++i)
    {
        const float v = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        ring[pos].store (v, std::memory_order_relaxed);
        pos = (pos + 1) % kWaveLength;
    }

    writePos.store (pos, std::memory_order_release);
}

// Oldest sample first.
inline void copyWaveform (const WaveRing& ring, const std::atomic<std::int32_t>& writePos,
                          float* out) noexcept
{
    const int pos = writePos.load (std::memory_order_acquire);

    for (int i = 0; i < kWaveLength; ++i)
        out[i] = ring[(pos + i) % kWaveLength].load (std::memory_order_relaxed);
}

// A load and a store, not a read-modify-write: a reset by the reader that
// falls in between is overwritten and that peak is reported once more.
inline void raisePeak (std::atomic<float>& peak, const float* left, const float* right, int n) noexcept
{
    float p = peak.load (std::memory_order_relaxed);

    for (int i = 0; i < n; ++i)
    {
        p = std::max (p, std::abs (left[i]));
        if (right != nullptr)
            p = std::max (p, std::abs (right[i]));
    }

    peak.store (p, std::memory_order_release);
}

inline float takePeak (std::atomic<float>& peak) noexcept { return peak.exchange (0.0f); }

// 1 means the block took as long to compute as it lasts; the average follows
// with a time constant of about 20 blocks.
inline void updateLoad (std::atomic<float>& load, double elapsedSeconds, int n, double sampleRate) noexcept
{
    const auto instant = (float) (elapsedSeconds / (n / sampleRate));
    load.store (0.95f * load.load (std::memory_order_relaxed) + 0.05f * instant, std::memory_order_release);
}
} // namespace vellumet
