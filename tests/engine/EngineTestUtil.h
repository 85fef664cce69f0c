#pragma once

#include "VellumetEngine.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vellumet::test
{
// The engine is large (fixed voice arrays); keep it off the stack.
inline std::unique_ptr<Engine> makeEngine (double rate = 48000)
{
    auto e = std::make_unique<Engine>();
    e->init (rate, 512);
    return e;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Renders n samples in blocks of `block`.
inline Stereo render (Engine& e, int n, int block = 512)
{
    Stereo out { std::vector<float> (size_t (n)), std::vector<float> (size_t (n)) };
    for (int at = 0; at < n; at += block)
    {
        const int k = std::min (block, n - at);
        e.process (out.left.data() + at, out.right.data() + at, k);
    }
    return out;
}

inline double rms (const std::vector<float>& x, int from, int to)
{
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += double (x[size_t (i)]) * x[size_t (i)];
    return std::sqrt (sum / (to - from));
}

inline std::vector<double> viz (const Engine& e)
{
    const auto values = e.display().values();
    return { values.begin(), values.end() };
}
} // namespace vellumet::test
