/*
 * Parses Standard MIDI Files built with SmfBuilder and checks the merged event list and each
 * event's sample position: tempo changes shared across tracks, running status, the order of events
 * at one tick, rounding, SMPTE divisions and refused input.
 */
#include "MidiFile.h"
#include "SmfBuilder.h"

#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::test;

namespace
{
midi::File parsed (const Bytes& bytes)
{
    midi::File f;
    std::string error;
    // A failed parse is reported here, but the file is still returned, so the caller's checks run
    // on whatever was parsed.
    EXPECT_TRUE (f.parse (bytes, error)) << error;
    return f;
}

std::vector<std::int64_t> samples (const midi::File& f, int rate)
{
    std::vector<std::int64_t> out;
    for (const auto& e : f.events())
        out.push_back (f.sampleOf (e.tick, rate));
    return out;
}
} // namespace

// Deltas accumulate, so the notes sit at ticks 0, 960 and 1920; the last 960 ticks at 250000 µs
// per quarter take 0.5 s, 24000 samples more.
TEST (MidiFile, TempoChangeInALaterTrackMovesEveryTrack)
{
    // 480 ticks per quarter; track 1 holds notes, track 2 the tempo change.
    const auto f = parsed (smf (1, 480, {
        track ({ { 0, { 0x90, 53, 100 } }, { 960, { 0x90, 54, 100 } }, { 960, { 0x90, 55, 100 } } }),
        track ({ { 960, tempo (250000) } }),
    }));
    // 120 bpm for two beats (1 s), then 240 bpm: the third note at 1.5 s.
    EXPECT_EQ (samples (f, 48000), (std::vector<std::int64_t> { 0, 48000, 72000 }));
}

TEST (MidiFile, RunningStatusContinuesAcrossMetaAndSysex)
{
    const auto f = parsed (smf (0, 96, {
        track ({ { 0, { 0x99, 36, 90 } },
                 { 10, { 0xff, 0x01, 0x02, 'h', 'i' } },  // a text event
                 { 0, { 41, 80 } },                        // still note on, channel 10
                 { 10, { 0xf0, 0x03, 0x7e, 0x00, 0xf7 } },
                 { 0, { 48, 0 } },                         // velocity 0
                 { 5, { 0xb0, 1, 64 } }, { 0, { 7, 100 } } }),
    }));
    const auto& ev = f.events();
    // The text and sysex events are not listed; five channel messages remain, with running status
    // filled in as full status bytes.
    ASSERT_EQ (ev.size(), 5u);
    EXPECT_EQ (ev[1].bytes[0], 0x99);
    EXPECT_EQ (ev[1].bytes[1], 41);
    EXPECT_EQ (ev[2].bytes[2], 0);
    EXPECT_EQ (ev[4].bytes[0], 0xb0);
    EXPECT_EQ (ev[4].bytes[1], 7);
}

TEST (MidiFile, SameTickEventsPlayInTrackOrderThenFileOrder)
{
    const auto f = parsed (smf (1, 96, {
        track ({ { 48, { 0x90, 60, 1 } }, { 0, { 0x90, 61, 1 } } }),
        track ({ { 48, { 0x90, 40, 1 } } }),
        track ({ { 0, { 0x90, 36, 1 } }, { 48, { 0x90, 70, 1 } } }),
    }));
    std::vector<int> notes;
    for (const auto& e : f.events())
        notes.push_back (e.bytes[1]);
    // Tick 0 from the third track comes first; at tick 48 the first track's two notes come before
    // those of the second and third tracks.
    EXPECT_EQ (notes, (std::vector<int> { 36, 60, 61, 40, 70 }));
}

TEST (MidiFile, ExactTimesRoundHalfSamplesUp)
{
    // 16 ticks per quarter at 1 ms per quarter: one tick is 62.5 us, which
    // at 8000 Hz is exactly half a sample.
    const auto f = parsed (smf (0, 16, {
        track ({ { 0, tempo (1000) }, { 1, { 0x90, 36, 1 } }, { 2, { 0x90, 36, 1 } }, { 1, { 0x90, 36, 1 } } }),
    }));
    // The notes fall at ticks 1, 3 and 4, which is 0.5, 1.5 and 2.0 samples at 8000 Hz; halves
    // round up, giving 1, 2, 2.
    EXPECT_EQ (samples (f, 8000), (std::vector<std::int64_t> { 1, 2, 2 }));
    // A third of a sample never rounds by accident: 44100 Hz, 1 tick = 62.5 us = 2.75625 samples.
    EXPECT_EQ (samples (f, 44100), (std::vector<std::int64_t> { 3, 8, 11 }));
}

TEST (MidiFile, SmpteDivisions)
{
    const struct { int fps; int tpf; std::uint32_t tick; int rate; std::int64_t sample; } cases[] = {
        { 25, 40, 1000, 48000, 48000 },        // 1000 / (25 * 40) = 1 s
        { 24, 4, 48, 44100, 22050 },
        { 29, 100, 3000, 48000, 48048 },       // 29.97 fps: 3000 ticks take 1.001 s
        { 30, 80, 1, 48000, 20 },
    };
    for (const auto& c : cases)
    {
        // The high byte is the frame rate negated as a signed byte, the low byte ticks per frame;
        // at 24 fps and 4 ticks per frame, 48 ticks are half a second, 22050 samples at 44100 Hz.
        const std::uint16_t division = std::uint16_t (((256 - c.fps) << 8) | c.tpf);
        const auto f = parsed (smf (0, division, { track ({ { c.tick, { 0x90, 60, 1 } } }) }));
        EXPECT_EQ (samples (f, c.rate)[0], c.sample) << c.fps;
    }
}

TEST (MidiFile, RefusesWhatItCannotRead)
{
    const struct { Bytes bytes; const char* expected; } cases[] = {
        { Bytes { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, "not a standard MIDI file" },
        { smf (2, 96, { track ({}) }), "format 2" },
        { smf (0, 96, { track ({ { 0, { 0x40, 0x40 } } }) }), "without a status byte" },
        { Bytes { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96 }, "tracks" },
        { smf (0, 0, { track ({}) }), "division" },
    };
    for (const auto& c : cases)
    {
        midi::File f;
        std::string error;
        EXPECT_FALSE (f.parse (c.bytes, error));
        EXPECT_NE (error.find (c.expected), std::string::npos) << error;
    }
    Bytes truncated = smf (0, 96, { track ({ { 0, { 0x90, 60, 1 } } }) });
    // Cutting six bytes removes the end-of-track and part of the note, so the track ends before
    // its stated length; the error text is not checked here.
    truncated.resize (truncated.size() - 6);
    midi::File f;
    std::string error;
    EXPECT_FALSE (f.parse (truncated, error));
}
