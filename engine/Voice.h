#pragma once

#include "VellumetTable.h"

namespace vellumet
{
// One sounding hit: a fitted hit of each kind, each as ring modes, strike
// modes, strike noise and late noise. Mode slot j * 64 + i holds mode i of
// hit j (0 the first kind, 1 the second); noise slots are k * 6 + band.
constexpr int kModeSlots = 2 * kMaxModes;
constexpr int kNoiseSlots = 2 * kBands;

// The ring: two-pole oscillators that take over from the strike.
struct RingModes
{
    alignas (64) double c[kModeSlots] {};
    alignas (64) double r2[kModeSlots] {};
    alignas (64) double wB[kModeSlots] {};
    alignas (64) double rr[kModeSlots] {};
    alignas (64) double y1[kModeSlots] {};
    alignas (64) double y2[kModeSlots] {};
    alignas (64) double env[kModeSlots] {};
    alignas (64) double rb[kModeSlots] {};
    // rb to the powers rbSpan[0] and rbSpan[1], the spans of recent blocks:
    // the power is the same for every block of that length. The full host
    // block and the odd lengths around MIDI events come in turns, so the
    // longer span is kept.
    alignas (64) double rbPow[2][kModeSlots] {};
    double rbSpan[2] { -1, -1 };
};

// The strike's tonal modes, faded out while the ring fades in.
struct StrikeModes
{
    alignas (64) double ec[kModeSlots] {};
    alignas (64) double er2[kModeSlots] {};
    alignas (64) double ewB[kModeSlots] {};
    alignas (64) double err[kModeSlots] {};
    alignas (64) double ey1[kModeSlots] {};
    alignas (64) double ey2[kModeSlots] {};
    bool eOn[kModeSlots] {};
};

// The strike's noise in six bands: the hand on the skin.
struct StrikeNoise
{
    // Filter states, four per band, one lane per band (lanes 6 and 7 unused).
    alignas (64) double nz[4][8] {};
    double ne[kNoiseSlots] {}, nTl[kNoiseSlots] {}, nTe[kNoiseSlots] {}, nPk[kNoiseSlots] {},
           nT0[kNoiseSlots] {}, nRise[kNoiseSlots] {}, nD[kNoiseSlots] {};
};

// The late noise of damped hits.
struct LateNoise
{
    alignas (64) double lz[4][8] {};
    double lE[kNoiseSlots] {}, lD[kNoiseSlots] {};
    bool lOn = false;
};

struct Voice
{
    static constexpr int kSlots = kModeSlots;
    static constexpr int kNoise = kNoiseSlots;

    bool active = false;
    double age = 0;
    int drum = 3;
    const Hit* H = nullptr;
    int h[2] = { -1, -1 };
    double w[2] = { 0, 0 };

    // Samples rendered, where the ring takes over and over how long.
    double n = 0;
    int mStart = 0;
    int mXf = 1;
    // The choke's gain gliding to its target, the level for stealing, the bend.
    double g = 1, gT = 1, gk = 0;
    double peak = 0;
    double cf = 1;

    RingModes ring;
    StrikeModes strike;
    StrikeNoise noise;
    LateNoise late;

    void reset() noexcept { *this = Voice {}; }
};
} // namespace vellumet
