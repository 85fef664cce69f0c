#pragma once

// The kit: seven instruments, each playing one of the four recorded sets,
// laid on half an octave each from C2 to E5. The rows are generated from
// the kit's vocabulary (tools/tablegen/kit.js).

#include "VellumetTable.h"

namespace vellumet
{
struct DrumRow
{
    int oct;
    const char* name;
    int set;
    double st;     // size in semitones from the recording (negative is bigger)
    double trim;   // dB
    double pitch;  // semitones from the barrel drum, for the kit picture only
    bool metal;
};
} // namespace vellumet

#include "generated/KitRows.inc"

namespace vellumet
{
// Instrument index for a MIDI note, -1 outside the kit.
int drumFor (int note) noexcept;
} // namespace vellumet
