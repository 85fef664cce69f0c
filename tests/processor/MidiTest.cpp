/*
 * Tests three things. The first is how decodeMidi maps raw MIDI bytes to actions. The second is
 * how renderSpan splits a sample span into engine calls. The third is how ParameterMirror copies
 * host parameter values into the engine. Recorder structs take the engine's place and log each
 * call. HostValues holds one atomic per parameter at its default, reached through a pointer array
 * in the form copy reads.
 */
#include "ProcessorTestUtil.h"
#include "processor/MidiActions.h"
#include "processor/ParameterMirror.h"

using namespace vellumet;

TEST (MidiDecoding, EachMessageMapsToItsAction)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        MidiAction::Kind kind;
        int note;
        double value;
    };

    // Velocity is scaled by 1/127 in float, so 64 gives 64·(1/127) widened to double. Bend takes
    // the 14-bit value, second byte as low seven bits and third as high, as (v − 8192)/8192: 0
    // gives −1, 8192 gives 0 and 16383 gives 8191/8192. CC 1 is the wheel at value/127, and CC 120
    // and 123 are panic. The channel nibble of the status byte does not change the result.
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
        SCOPED_TRACE (juce::String::toHexString (c.bytes.data(), (int) c.bytes.size()).toStdString());
        const auto a = decodeMidi (c.bytes.data(), (int) c.bytes.size());
        EXPECT_EQ (a.kind, c.kind);
        // For none, the note and value are not checked.
        if (c.kind != MidiAction::none)
        {
            EXPECT_EQ (a.note, c.note);
            EXPECT_EQ (a.value, c.value);
        }
    }
}

namespace
{
struct PieceRecorder
{
    std::vector<int> pieces;
    std::vector<float*> starts;
    // Only the span length and the left start pointer are recorded; the right pointer is ignored.
    void process (float* left, float*, int n) { pieces.push_back (n); starts.push_back (left); }
};
} // namespace

TEST (MidiDecoding, SpansGoToTheEngineInPiecesOfAtMost4096)
{
    struct Case { int from, to; std::vector<int> pieces; };
    // 10000 samples split as 4096 + 4096 + 1808. The span from 100 to 4197 is 4097 samples, one
    // over a full piece. Equal or reversed bounds make no call.
    const Case cases[] = {
        { 0, 10000, { 4096, 4096, 1808 } },
        { 0, 4096, { 4096 } },
        { 100, 4197, { 4096, 1 } },
        { 50, 50, {} },
        { 60, 50, {} },
    };

    float l[10000], r[10000];
    for (const auto& c : cases)
    {
        PieceRecorder synth;
        renderSpan (synth, l, r, c.from, c.to);
        EXPECT_EQ (synth.pieces, c.pieces);
        if (! c.pieces.empty())
        {
            // The first piece starts at the from offset into the buffer.
            EXPECT_EQ (synth.starts.front(), l + c.from);
        }
    }
}

namespace
{
struct ParamRecorder
{
    std::vector<std::pair<int, double>> calls;
    void setParam (int i, double v) { calls.emplace_back (i, v); }
};

struct HostValues
{
    // Each atomic starts at its parameter's default from kParams, and pointers gives the form copy
    // reads host values in.
    std::array<std::atomic<float>, kParamCount> values;
    std::array<const std::atomic<float>*, kParamCount> pointers;

    HostValues()
    {
        for (int i = 0; i < kParamCount; ++i)
        {
            values[(size_t) i] = (float) kParams[i].def;
            pointers[(size_t) i] = &values[(size_t) i];
        }
    }
};
} // namespace

TEST (ParameterMirror, CopiesEverythingOnceThenOnlyWhatTheHostMoved)
{
    HostValues host;
    ParameterMirror mirror;
    ParamRecorder engine;

    // The first copy sends every parameter. The pushed value is −1 wherever no wheel push is in
    // play.
    mirror.copy (engine, host.pointers.data(), -1.0f);
    ASSERT_EQ (engine.calls.size(), (size_t) kParamCount);
    // The engine gets the host's float widened to double, not a double default.
    EXPECT_EQ (engine.calls[pDpan0 + 1].second, (double) -0.17f);  // widened from the host's float

    engine.calls.clear();
    // Nothing moved, so nothing is sent.
    mirror.copy (engine, host.pointers.data(), -1.0f);
    EXPECT_TRUE (engine.calls.empty());

    host.values[pVol] = 0.2f;
    mirror.copy (engine, host.pointers.data(), -1.0f);
    ASSERT_EQ (engine.calls.size(), 1u);
    EXPECT_EQ (engine.calls[0], std::make_pair ((int) pVol, (double) 0.2f));

    engine.calls.clear();
    // forceAll makes the next copy send every parameter again, moved or not.
    mirror.forceAll();
    mirror.copy (engine, host.pointers.data(), -1.0f);
    EXPECT_EQ (engine.calls.size(), (size_t) kParamCount);
}

TEST (ParameterMirror, MuteTakesHostMovesButNotTheEchoOfAWheelPush)
{
    // pushed is the value last pushed into the engine. A host value equal to it is taken for the
    // echo of that push and not copied, and a host value the mirror has already seen is not copied
    // either.
    struct Step { float host; float pushed; bool copied; };
    // Starting from a mirror that has seen the host's 0.
    const Step steps[] = {
        { 0.0f, 0.6f, false },   // wheel moved the engine; host still 0: stale, not copied
        { 0.6f, 0.6f, false },   // the push lands: its echo
        { 0.3f, 0.6f, true },    // host automation
        { 0.6f, 0.6f, false },   // automation back onto the last push: taken for an echo
        { 0.9f, 0.6f, true },
    };

    HostValues host;
    ParameterMirror mirror;
    ParamRecorder engine;
    mirror.copy (engine, host.pointers.data(), -1.0f);

    for (const auto& s : steps)
    {
        SCOPED_TRACE (testing::Message() << "host " << s.host << " pushed " << s.pushed);
        engine.calls.clear();
        host.values[pMute] = s.host;
        mirror.copy (engine, host.pointers.data(), s.pushed);
        EXPECT_EQ (engine.calls.size(), s.copied ? 1u : 0u);
    }

    // After a prepare the engine is back at its defaults: even an echo goes in.
    engine.calls.clear();
    host.values[pMute] = 0.6f;
    mirror.forceAll();
    // After forceAll, even a value equal to the push is sent.
    mirror.copy (engine, host.pointers.data(), 0.6f);
    EXPECT_EQ (engine.calls[pMute], std::make_pair ((int) pMute, (double) 0.6f));
}
