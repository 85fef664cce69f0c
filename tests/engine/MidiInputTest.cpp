// MIDI into the engine: what each message means and does, and the pieces
// the engine renders in between.
#include "MidiInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vellumet;

// Each case goes alone through decodeMidi. The cases on other channels (0x9f, 0xe3, 0xb5, 0xbf)
// decode the same as channel 1, so no channel is filtered out.
TEST (MidiInput, EachMessageMapsToItsAction)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        MidiAction::Kind kind;
        int note;
        // For a note-on this is the velocity scaled by 1/127. For a bend it runs from -1 to just
        // under 1. For the wheel it is scaled to 0..1.
        double value;
    };

    // Worked bend: the 14-bit value is msb*128+lsb, centred at 8192 and divided by 8192. So
    // 127,127 gives (16383-8192)/8192 = 0.9998779296875, and 0,64 gives exactly 0. The velocity-64
    // case is computed in float and then cast, so EXPECT_EQ can match it exactly.
    const Case cases[] = {
        { { 0x90, 60, 127 }, MidiAction::noteOn, 60, 1.0 },
        { { 0x9f, 36, 64 }, MidiAction::noteOn, 36, (double) (64.0f * (1.0f / 127.0f)) },
        { { 0x90, 60, 0 }, MidiAction::none, 0, 0 },          // velocity 0 is a note-off
        { { 0x80, 60, 100 }, MidiAction::none, 0, 0 },        // hits have no note-off
        { { 0xe0, 0, 0 }, MidiAction::bend, 0, -1.0 },
        { { 0xe3, 0, 64 }, MidiAction::bend, 0, 0.0 },
        { { 0xe0, 127, 127 }, MidiAction::bend, 0, 0.9998779296875 },
        { { 0xb0, 1, 0 }, MidiAction::wheel, 0, 0.0 },
        { { 0xb5, 1, 64 }, MidiAction::wheel, 0, (double) (64.0f / 127.0f) },
        { { 0xb0, 1, 127 }, MidiAction::wheel, 0, 1.0 },
        { { 0xb0, 120, 0 }, MidiAction::panic, 0, 0 },
        { { 0xbf, 123, 0 }, MidiAction::panic, 0, 0 },
        { { 0xb0, 64, 127 }, MidiAction::none, 0, 0 },        // sustain
        { { 0xb0, 7, 100 }, MidiAction::none, 0, 0 },
        { { 0xd0, 100 }, MidiAction::none, 0, 0 },            // channel pressure
        { { 0xa0, 60, 100 }, MidiAction::none, 0, 0 },        // aftertouch
        { { 0xc0, 5 }, MidiAction::none, 0, 0 },              // program change
        { { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 }, MidiAction::none, 0, 0 },
        { { 0xf8 }, MidiAction::none, 0, 0 },
        { { 0x90, 60 }, MidiAction::none, 0, 0 },             // truncated
    };

    for (const auto& c : cases)
    {
        // The trace shows the status byte in hex and the length, since several cases share a
        // status byte.
        SCOPED_TRACE (testing::Message() << std::hex << int (c.bytes[0]) << " " << c.bytes.size() << " bytes");
        const auto a = decodeMidi (c.bytes.data(), (int) c.bytes.size());
        EXPECT_EQ (a.kind, c.kind);
        // For none only the kind is pinned down; note and value are not compared.
        if (c.kind != MidiAction::none)
        {
            EXPECT_EQ (a.note, c.note);
            EXPECT_EQ (a.value, c.value);
        }
    }
}

namespace
{
// renderSpan accepts this in place of the engine, so the test sees each call of process: its
// length and where its left pointer starts.
struct PieceRecorder
{
    std::vector<int> pieces;
    std::vector<float*> starts;
    void process (float* left, float*, int n) { pieces.push_back (n); starts.push_back (left); }
};
} // namespace

TEST (MidiInput, SpansGoToTheEngineInPiecesOfAtMost4096)
{
    struct Case { int from, to; std::vector<int> pieces; };
    // Worked: 10000 samples split into 4096+4096+1808. A span of 4097 starting at 100 leaves a
    // last piece of 1. An empty or reversed span makes no call at all.
    const Case cases[] = {
        { 0, 10000, { 4096, 4096, 1808 } },
        { 0, 4096, { 4096 } },
        { 100, 4197, { 4096, 1 } },
        { 50, 50, {} },
        { 60, 50, {} },
    };

    // One buffer pair serves every case, because renderSpan offsets into it by from and every span
    // ends by 10000.
    float l[10000], r[10000];
    for (const auto& c : cases)
    {
        PieceRecorder synth;
        renderSpan (synth, l, r, c.from, c.to);
        EXPECT_EQ (synth.pieces, c.pieces);
        if (! c.pieces.empty())
        {
            // The first piece starts at sample from in the caller's buffer, not at the buffer's
            // start.
            EXPECT_EQ (synth.starts.front(), l + c.from);
        }
    }
}

// playMidi decodes each message, applies it to the engine and returns the decoded action.
TEST (MidiInput, PlayingMessagesMovesTheEngine)
{
    auto e = std::make_unique<Engine>();
    const std::uint8_t cc1[] = { 0xb3, 1, 127 };
    const auto wheel = playMidi (*e, cc1, 3);
    EXPECT_EQ (wheel.kind, MidiAction::wheel);
    EXPECT_EQ (wheel.value, 1.0);
    // The mod wheel (controller 1) drives the pMute parameter, and 127 sets it to 1.0.
    EXPECT_EQ (e->getParam (pMute), 1.0);

    const struct { int lsb, msb; double value; } bends[] = {
        { 0, 0, -1.0 }, { 0, 64, 0.0 }, { 127, 127, 0.9998779296875 },
    };
    for (const auto& b : bends)
    {
        const std::uint8_t m[] = { 0xe5, std::uint8_t (b.lsb), std::uint8_t (b.msb) };
        playMidi (*e, m, 3);
        // The bend range is two semitones each way: -1 gives 2^(-2/12), and the centre gives
        // exactly 1.
        EXPECT_EQ (e->bendFactor(), std::pow (2.0, b.value * 2 / 12)) << b.value;
    }

    // Both all-sound-off (120) and all-notes-off (123) must stop a sounding voice at once. Each is
    // checked after a fresh note.
    for (std::uint8_t controller : { 120, 123 })
    {
        const std::uint8_t on[] = { 0x90, 53, 100 }, off[] = { 0xb0, controller, 0 };
        playMidi (*e, on, 3);
        EXPECT_TRUE (e->voice (0).active);
        playMidi (*e, off, 3);
        EXPECT_FALSE (e->voice (0).active) << int (controller);
    }
    // Sustain, aftertouch, velocity-0 note-ons and note-offs change nothing.
    const std::uint8_t ignored[][3] = { { 0xb0, 64, 127 }, { 0xd0, 90, 0 }, { 0x90, 53, 0 }, { 0x80, 53, 64 }, { 0xa0, 53, 20 } };
    for (const auto& m : ignored)
        playMidi (*e, m, 3);
    EXPECT_FALSE (e->voice (0).active);
    // pMute keeps the 1.0 the wheel set, so none of the ignored messages reaches the parameters
    // either.
    EXPECT_EQ (e->getParam (pMute), 1.0);
}
