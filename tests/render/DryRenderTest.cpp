/*
 * Checks that renderDry gives the same samples as driving an Engine by hand: messages act at their
 * exact sample inside a block, and blocks longer than 4096 are processed in pieces.
 */
#include "DryRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace vellumet;

namespace
{
TimedMessage msg (std::int64_t sample, std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    return TimedMessage::of (sample, a, b, c);
}

std::vector<float> channel (const std::vector<float>& interleaved, int ch)
{
    std::vector<float> out;
    // Even indices are the left channel, odd ones the right.
    for (size_t i = size_t (ch); i < interleaved.size(); i += 2)
        out.push_back (interleaved[i]);
    return out;
}
} // namespace

TEST (DryRender, NotesActAtTheirExactSample)
{
    RenderJob job;
    job.block = 512;
    job.length = 1024;
    // The second note falls 100 samples into the second 512-sample block; its velocity 127 reaches
    // the engine as 1.0.
    job.messages = { msg (100, 0x90, 53, 100), msg (612, 0x99, 60, 127) };
    const auto left = channel (renderDry (job), 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (left[size_t (i)], 0.0f) << i;
    EXPECT_NE (left[100], 0.0f);

    // The same as driving the engine by hand: 100, 412, then 100 + 412.
    auto e = std::make_unique<Engine>();
    e->init (48000, 512);
    std::vector<float> l (1024), r (1024);
    e->process (l.data(), r.data(), 100);
    // Velocity 100 becomes 100 × (1/127) computed in float, and the exact comparison below depends
    // on that.
    e->noteOn (53, double (100 * (1.0f / 127.0f)));
    e->process (l.data() + 100, r.data() + 100, 412);
    e->process (l.data() + 512, r.data() + 512, 100);
    e->noteOn (60, 1.0);
    e->process (l.data() + 612, r.data() + 612, 412);
    EXPECT_EQ (left, l);
}

TEST (DryRender, LongBlocksRenderInPiecesOf4096)
{
    RenderJob job;
    job.block = 10000;
    job.length = 10000;
    job.messages = { msg (0, 0x90, 72, 127) };
    const auto left = channel (renderDry (job), 0);

    auto e = std::make_unique<Engine>();
    e->init (48000, 10000);
    e->noteOn (72, 1.0);
    std::vector<float> l (10000), r (10000);
    e->process (l.data(), r.data(), 4096);
    e->process (l.data() + 4096, r.data() + 4096, 4096);
    // 10000 = 4096 + 4096 + 1808.
    e->process (l.data() + 8192, r.data() + 8192, 1808);
    EXPECT_EQ (left, l);
}

