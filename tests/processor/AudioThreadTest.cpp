/*
 * Checks the processor's steady-state audio path. After one block at the largest size, blocks of
 * changing size with busy MIDI, page events and parameter changes must make no heap or lock call
 * on the calling thread. The same blocks are also run in a forked child under the seccomp filter,
 * where they must make no system call. The message-thread work happens between blocks, outside the
 * counted window.
 */
#include "AudioThreadProbe.h"
#include "ProcessorTestUtil.h"

using namespace vellumet;

namespace
{
// A busy block's worth of host MIDI: notes, wheel, bend, an all-off, and a
// system-exclusive message longer than the framework keeps inline.
juce::MidiBuffer busyMidi (int block, int n)
{
    juce::MidiBuffer midi;
    // The notes stay within 36..76 and the velocities within 30..126; block 3, for example, gives
    // notes 51 and 69.
    midi.addEvent (vt::noteOn (36 + (block * 5) % 41, 30 + block % 97), 0);
    midi.addEvent (vt::noteOn (36 + (block * 11) % 41, 127), n / 2);
    midi.addEvent (vt::cc (1, (block * 13) % 128), n / 3);
    // Taking the value modulo 16384 keeps the bend within 0..16383.
    midi.addEvent (vt::bend ((block * 997) % 16384), n - 1);
    // Block 0 also gets the all-off and the system-exclusive message, so the uncounted first block
    // already carries every kind of event.
    if (block % 17 == 0)
        midi.addEvent (vt::cc (123, 0), n / 4);
    if (block % 7 == 0)
    {
        const std::uint8_t sysex[] = { 0xf0, 0x7d, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xf7 };
        // With n of 1, every event lands at sample 0, because n/5, n/2 and n-1 are all 0.
        midi.addEvent (sysex, (int) sizeof sysex, n / 5);
    }
    return midi;
}

PageEvent pageEvent (int block)
{
    // The four kinds take turns, so each kind is pushed every fourth block.
    switch (block % 4)
    {
        case 0:  return { PageEvent::on, 40 + block % 30, 0.7f };
        case 1:  return { PageEvent::bend, 0, 0.25f };
        case 2:  return { PageEvent::sus, 0, 1.0f };
        default: return { PageEvent::panic, 0, 0.0f };
    }
}

constexpr int kLargest = 512;
// The largest entry equals kLargest, so a view never exceeds the buffers. The sizes 1 and 7 cover
// tiny and odd blocks.
constexpr int kSizes[] = { 512, 1, 100, 333, 64, 512, 7 };
} // namespace

TEST (AudioThread, SteadyStateBlocksAllocateNothingAndLockNothing)
{
    if (! probe::counts)
        GTEST_SKIP() << "a sanitizer's runtime owns the allocator and the locks";
    auto p = vt::makeProcessor (48000, kLargest, false);
    juce::AudioBuffer<float> stereo (2, kLargest), mono (1, kLargest);
    juce::MidiBuffer first = busyMidi (0, kLargest);
    // Whatever this first block sets up once is outside the counted window.
    p->processBlock (stereo, first);  // the first block of the largest size

    probe::Counts total;
    for (int b = 1; b < 400; ++b)
    {
        // The message thread's share, between blocks and not counted.
        const int n = kSizes[b % std::size (kSizes)];
        auto midi = busyMidi (b, n);
        p->pushPageEvent (pageEvent (b));
        vt::setParam (*p, (b * 7) % kParamCount, (float) kParams[(b * 7) % kParamCount].min);
        vt::setParam (*p, pVol, 0.2f + 0.001f * (float) (b % 100));
        if (b % 50 == 0)
            vt::setParam (*p, pSize, (float) (b % 200) / 200.0f);
        if (b % 3 == 0)
            p->timerCallback();  // wheel pushes; room rebuilds swapped in by the audio thread

        // Every fifth block, where b % 5 == 4, runs in mono.
        auto& buffer = b % 5 == 4 ? mono : stereo;
        // The view borrows the existing channel pointers, and it is built before arm.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);

        // midi is destroyed at the end of the iteration, after disarm, so its frees are not
        // counted.
        probe::arm();
        p->processBlock (view, midi);
        const auto c = probe::disarm();
        total.allocations += c.allocations;
        total.locks += c.locks;
    }

    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.locks, 0);
}

TEST (AudioThread, SteadyStateBlocksMakeNoSystemCall)
{
    long clockResult = 0;
    // Unless a child that only reads the clock comes back none, the test is skipped.
    const auto clock = probe::runWithoutSystemCalls ([] { return (long) juce::Time::getHighResolutionTicks(); }, clockResult);
    if (clock != probe::SyscallVerdict::none)
        GTEST_SKIP() << "seccomp filters are unavailable here, or this machine's clock needs a system call";

    auto p = vt::makeProcessor (48000, kLargest, false);
    juce::AudioBuffer<float> stereo (2, kLargest);
    juce::MidiBuffer first = busyMidi (0, kLargest);
    p->processBlock (stereo, first);

    // Everything the child needs is made here; the child only runs blocks.
    std::vector<juce::MidiBuffer> midi;
    // The MIDI buffers are built in the parent, so the child never grows the heap for them.
    for (int b = 1; b < 200; ++b)
        midi.push_back (busyMidi (b, kSizes[b % std::size (kSizes)]));

    long blocks = 0;
    // The child works on its own copy of p and the buffers; only the returned count reaches the
    // parent.
    const auto verdict = probe::runWithoutSystemCalls ([&]
    {
        long done = 0;
        for (int b = 1; b < 200; ++b)
        {
            p->pushPageEvent (pageEvent (b));
            juce::AudioBuffer<float> view (stereo.getArrayOfWritePointers(), 2, kSizes[b % std::size (kSizes)]);
            // midi[b - 1] holds busyMidi(b, ...), because the vector was filled from b = 1.
            p->processBlock (view, midi[(size_t) b - 1]);
            ++done;
        }
        return done;
    }, blocks);

    EXPECT_TRUE (verdict == probe::SyscallVerdict::none) << "a block made a system call";
    // 199 shows that blocks 1..199 all ran and the value came through the pipe.
    EXPECT_EQ (blocks, 199);
}
