/*
 * Renders a fixed note sequence through renderThroughProcessor and checks the latency trim,
 * bit-exact repeats, the saved state's round trip and the mono bus.
 */
#include "ProcessorRender.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vellumet;

namespace
{
ProcessorJob grooveJob (int block = 256)
{
    ProcessorJob job;
    job.base.rate = 44100;
    job.base.block = block;
    job.base.length = 44100 / 2;
    // TimedMessage::of under a short name, so each entry reads as a sample, then the status and
    // data bytes.
    const auto note = TimedMessage::of;
    job.base.messages = { note (0, 0x90, 36, 127), note (300, 0x90, 53, 127), note (301, 0xb0, 1, 100),
                          note (5000, 0x90, 72, 90), note (9000, 0xe0, 0, 80), note (12000, 0x90, 61, 127) };
    return job;
}
} // namespace

TEST (ProcessorRender, DropsTheLatencyUnlessAskedToKeepIt)
{
    auto job = grooveJob();
    const auto full = renderThroughProcessor (job);
    job.keepLatency = true;
    const auto raw = renderThroughProcessor (job);
    ASSERT_EQ (full.audio.size(), raw.audio.size());
    const size_t latency = 66 * 2;  // 0.0015 s at 44100 Hz, two channels
    for (size_t i = 0; i < latency; ++i)
        ASSERT_EQ (raw.audio[i], 0.0f);
    // Both runs have the same length; the kept one is the trimmed one shifted later by 66 frames.
    for (size_t i = 0; i + latency < raw.audio.size(); ++i)
        ASSERT_EQ (raw.audio[i + latency], full.audio[i]) << i;
    float peak = 0;
    for (float s : full.audio)
        peak = std::max (peak, std::abs (s));
    EXPECT_GT (peak, 0.1f);
    EXPECT_LE (peak, 0.8912509f);
}

TEST (ProcessorRender, RepeatsBitForBitAndCarriesState)
{
    auto job = grooveJob (100);
    job.base.params = { { pSize, 0.8 }, { pWet, 0.6 }, { pTune, -3.0 } };
    const auto first = renderThroughProcessor (job);
    const auto second = renderThroughProcessor (job);
    EXPECT_EQ (first.audio, second.audio);

    // The saved state brings the same settings back without --set. It also
    // holds the wheel's last position (the host parameter follows the wheel),
    // so the restored render starts from there.
    auto restored = grooveJob (100);
    EXPECT_EQ (first.stateOut.empty(), false);
    // restored sets no parameters of its own, so any match with first comes from the saved state.
    restored.stateIn = first.stateOut;
    const auto third = renderThroughProcessor (restored);
    EXPECT_EQ (third.stateOut, first.stateOut);
    auto withWheel = job;
    // 100/127 matches the controller-1 value 100 that grooveJob sends at sample 301.
    withWheel.base.params.push_back ({ pMute, 100 / 127.0f });
    EXPECT_EQ (third.audio, renderThroughProcessor (withWheel).audio);
}

TEST (ProcessorRender, MonoBusGivesOneChannel)
{
    auto job = grooveJob();
    job.mono = true;
    const auto mono = renderThroughProcessor (job);
    EXPECT_EQ (mono.channels, 1);
    // One channel means length samples in all, not interleaved pairs.
    EXPECT_EQ (mono.audio.size(), size_t (job.base.length));
}
