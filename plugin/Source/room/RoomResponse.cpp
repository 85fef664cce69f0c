/*
 * Synthesises a reproducible stereo room response: each channel is white noise through a one-pole
 * low-pass whose cutoff falls over time, shaped by a 60 dB decay over t60 and a short fade-in,
 * plus twelve signed early reflections, then scaled to unit energy. One RoomRandom runs through
 * both channels, so they differ yet stay the same from build to build.
 */
#include "RoomResponse.h"

#include <cmath>

namespace vellumet
{
// Both use one fused multiply-add so that the lengths come out the same on
// every machine; with two roundings a size of 1 loses a sample.
double roomDecayTime (double size) noexcept
{
    return std::fma (2.6 * size, size, 0.4);
}

int roomLength (double size, double sampleRate) noexcept
{
    // At size 1 the decay is 3 s, giving 3.65 s: 175200 samples at 48 kHz.
    return (int) std::floor (std::fma (roomDecayTime (size), 1.2, 0.05) * sampleRate);
}

namespace
{
void fillTail (float* out, int length, double t60, double sr, RoomRandom& rnd)
{
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    double v = 0;

    for (int j = 0; j < length; ++j)
    {
        const double t = j / sr;
        const double x = 2.0 * rnd.next() - 1.0;
        // The cutoff starts at 9600 Hz and falls toward 600 Hz; at t = t60 it is about 1600 Hz.
        const double fc = 600.0 + 9000.0 * std::exp (-2.2 * t / t60);
        const double p = std::exp (-twoPi * fc / sr);
        v = v + (1.0 - p) * (x - v);
        // exp (-6.9) is about 0.001, so the envelope is 60 dB down at t60; the last factor rises
        // from 0 with a 12 ms time constant.
        out[j] = (float) (std::exp (-6.9 * t / t60) * v * (1.0 - std::exp (-t / 0.012)) * 0.5);
    }
}

void addReflections (float* out, int length, double size, double sr, RoomRandom& rnd)
{
    for (int k = 0; k < 12; ++k)
    {
        const double u1 = rnd.next();
        const double u2 = rnd.next();
        // A delay of 4 ms, plus up to 50 ms times size, plus up to 10 ms; the gain is drawn only
        // for a reflection that lands inside the response.
        const double d = 0.004 + 0.05 * size * u1 + 0.01 * u2;
        const auto i = (long long) std::floor (sr * d);
        const double u3 = rnd.next();

        if (i < length)
        {
            double g = (0.25 + 0.5 * rnd.next()) * std::exp (-d / 0.04);
            if (u3 < 0.5)
                g = -g;
            out[i] += (float) g;
        }
    }
}

void normalise (float* out, int length)
{
    double sum = 0;
    for (int j = 0; j < length; ++j)
        sum += (double) out[j] * out[j];

    // An all-zero or empty channel is left as it is rather than divided by zero.
    if (sum > 0)
    {
        const double scale = 1.0 / std::sqrt (sum);
        for (int j = 0; j < length; ++j)
            out[j] = (float) (out[j] * scale);
    }
}
} // namespace

juce::AudioBuffer<float> makeRoomResponse (double size, double sampleRate)
{
    const double t60 = roomDecayTime (size);
    const int length = roomLength (size, sampleRate);
    juce::AudioBuffer<float> ir (2, length);
    RoomRandom rnd;

    // One stream for both channels: channel 1 continues where channel 0 stopped.
    for (int ch = 0; ch < 2; ++ch)
    {
        float* out = ir.getWritePointer (ch);
        fillTail (out, length, t60, sampleRate, rnd);
        addReflections (out, length, size, sampleRate, rnd);
        normalise (out, length);
    }

    return ir;
}
} // namespace vellumet
