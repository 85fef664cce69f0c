#pragma once

// The measured instrument table: constant data fitted to four recorded
// instruments. The numbers live in generated/VellumetTableData.cpp, which the
// table generator (tools/tablegen) writes together with the page's web/js/table.js;
// never edit that file by hand.

namespace vellumet
{
constexpr int kMaxModes = 64;
constexpr int kBands = 6;
constexpr int kSets = 4;

// Decaying sinusoidal modes as four parallel arrays of `count` entries.
struct Modes
{
    int count;
    const double* f;   // Hz
    const double* T;   // T60, s
    const double* ar;  // complex amplitude, real part
    const double* ai;  // complex amplitude, imaginary part
};

struct Hit
{
    bool open;               // first kind of hit (open, centre, ringing)
    double db;               // level over the first 50 ms, dB full scale
    Modes ring;              // amplitudes 50 ms after the strike
    Modes strike;            // amplitudes at the first sample
    double nb[kBands][5];    // peak dB, peak time, rise, fast decay, tail dB
    bool hasLate;
    double lt[kBands][2];    // late noise: level dB, decay time constant s
};

struct SetData
{
    const char* name;
    const Hit* hits;
    int count;
};

namespace table
{
    constexpr double sr = 48000.0;
    constexpr double TS = 0.05;
    constexpr double XF = 0.02;
    constexpr int NS = 3360;

    extern const double NB[kBands][2];  // centre Hz, Q
    extern const double NBK[kBands];    // unit-rms gain for uniform noise at 48 kHz
    extern const SetData sets[kSets];   // barrel, tiny, frame, cymbal
} // namespace table

enum SetIndex { barrel = 0, tiny = 1, frame = 2, cymbal = 3 };

// Whether the second kind is the hand left on the instrument (it then also
// shortens the first kind's ring).
constexpr bool kHand[kSets] = { true, true, false, true };

} // namespace vellumet
