#pragma once

// MIDI into the engine, one way for the plug-in and the offline renderer:
// what a message means, what it does, and the pieces the engine renders in.

#include "VellumetEngine.h"

#include <algorithm>
#include <cstdint>

namespace vellumet
{
// What one host MIDI message asks of the engine. Hits have no note-off, so
// note-offs, sustain, pressure and every other message decode to nothing.
struct MidiAction
{
    enum Kind
    {
        none,
        noteOn,  // note, velocity 0..1
        bend,    // -1..1
        wheel,   // 0..1, the value of `mute`
        panic
    };

    Kind kind = none;
    int note = 0;
    double value = 0;
};

// All channels alike: the status byte's low nibble is ignored.
inline MidiAction decodeMidi (const std::uint8_t* data, int size) noexcept
{
    if (data == nullptr || size < 3)
        return {};

    const int status = data[0] & 0xf0;
    const int d1 = data[1], d2 = data[2];

    switch (status)
    {
        case 0x90:
            if (d2 > 0)
                return { MidiAction::noteOn, d1, (double) ((float) d2 * (1.0f / 127.0f)) };
            return {};

        case 0xe0:
            return { MidiAction::bend, 0, std::clamp ((d2 * 128 + d1 - 8192) / 8192.0, -1.0, 1.0) };

        case 0xb0:
            if (d1 == 1)
                return { MidiAction::wheel, 0, (double) ((float) d2 / 127.0f) };
            if (d1 == 120 || d1 == 123)
                return { MidiAction::panic, 0, 0 };
            return {};

        default:
            return {};
    }
}

// Plays one message on the engine and returns what it was. The wheel moves
// `mute` at once; the plug-in also hands the value on to its host parameter.
inline MidiAction playMidi (Engine& engine, const std::uint8_t* data, int size) noexcept
{
    const auto action = decodeMidi (data, size);
    switch (action.kind)
    {
        case MidiAction::noteOn: engine.noteOn (action.note, action.value); break;
        case MidiAction::bend:   engine.bend (action.value); break;
        case MidiAction::wheel:  engine.setParam (pMute, action.value); break;
        case MidiAction::panic:  engine.panic(); break;
        case MidiAction::none:   break;
    }
    return action;
}

// The engine's scratch holds 4096 samples, so longer spans go in pieces.
constexpr int kLargestPiece = Engine::kMaxBlock;

template <typename Synth>
void renderSpan (Synth& synth, float* left, float* right, int from, int to) noexcept
{
    while (to - from > 0)
    {
        const int k = std::min (to - from, kLargestPiece);
        synth.process (left + from, right + from, k);
        from += k;
    }
}

// The same, each instrument sent where `outputs` says (buffers of the span's
// length, like left and right).
inline void renderSpan (Engine& engine, float* left, float* right, const DrumOutputs& outputs, int from, int to) noexcept
{
    while (to - from > 0)
    {
        const int k = std::min (to - from, kLargestPiece);
        DrumOutputs piece = outputs;
        for (int d = 0; d < kDrumCount; ++d)
        {
            if (piece.left[d] != nullptr)
                piece.left[d] += from;
            if (piece.right[d] != nullptr)
                piece.right[d] += from;
        }
        engine.process (left + from, right + from, k, piece);
        from += k;
    }
}
} // namespace vellumet
