// The room's partitioned convolution against a plain sum, and the room's
// hand-over from one response to the next.

#include <gtest/gtest.h>

#include "room/PartitionedConvolution.h"
#include "room/Room.h"
#include "room/RoomResponse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace vellumet;

namespace
{
std::vector<float> noise (int n, std::uint32_t seed, float scale = 1.0f)
{
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = scale * (float) (seed / 2147483648.0 - 1.0);
    }
    return x;
}

// y[t] = sum over j of h[j] x[t - j], in double.
std::vector<double> directConvolution (const std::vector<float>& h, const std::vector<float>& x)
{
    std::vector<double> y (x.size(), 0.0);
    for (size_t t = 0; t < x.size(); ++t)
        if (x[t] != 0.0f)
            for (size_t j = 0; j < h.size() && t + j < x.size(); ++j)
                y[t + j] += (double) h[j] * x[t];
    return y;
}
} // namespace

TEST (PartitionedConvolution, EqualsThePlainSumForAnyLengthAndBlockSize)
{
    // Lengths around the partition boundaries, a response longer than the
    // input, and signals with long silences in them.
    struct Case { int length, block, largest; };
    const Case cases[] = {
        { 1, 7, 16384 }, { 64, 32, 16384 }, { 65, 1, 16384 }, { 300, 100, 16384 }, { 513, 64, 16384 },
        { 5000, 33, 1024 }, { 40000, 512, 4096 }, { 40000, 31, 16384 }, { 40000, 4096, 16384 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "length " << c.length << ", block " << c.block << ", largest " << c.largest);
        const auto h0 = noise (c.length, 7, 0.05f), h1 = noise (c.length, 8, 0.05f);
        const float* response[] = { h0.data(), h1.data() };
        PartitionedConvolution conv (response, c.length, c.largest);

        // Sound, a gap longer than the response takes to die away in every
        // partition, then sound again.
        const int sound = std::min (c.length, 20000) + 1000;
        const int gapFrom = sound, gapTo = gapFrom + c.length + 5 * c.largest + 2000;
        const int n = gapTo + sound;
        auto x0 = noise (n, 1), x1 = noise (n, 2);
        std::fill (x0.begin() + gapFrom, x0.begin() + gapTo, 0.0f);
        std::fill (x1.begin() + gapFrom, x1.begin() + gapTo, 0.0f);

        std::vector<float> y0 ((size_t) n), y1 ((size_t) n);
        for (int a = 0; a < n; a += c.block)
        {
            const int k = std::min (c.block, n - a);
            conv.process (x0.data() + a, x1.data() + a, y0.data() + a, y1.data() + a, k);
        }

        const auto want0 = directConvolution (h0, x0), want1 = directConvolution (h1, x1);
        double worst = 0;
        for (int t = 0; t < n; ++t)
            worst = std::max ({ worst, std::abs (y0[(size_t) t] - want0[(size_t) t]), std::abs (y1[(size_t) t] - want1[(size_t) t]) });
        EXPECT_LT (worst, 2e-5);

        // Rounding leaves traces while the partitions still hold the sound;
        // after that the gap is exactly silent.
        for (int t = gapTo - 1000; t < gapTo; ++t)
            ASSERT_EQ (y0[(size_t) t], 0.0f) << t;
    }
}

TEST (PartitionedConvolution, IsAtRestOnlyOnceTheResponseHasDiedAway)
{
    const auto h = noise (10000, 3);
    const float* response[] = { h.data(), h.data() };
    PartitionedConvolution conv (response, 10000);
    EXPECT_TRUE (conv.atRest());

    std::vector<float> one (1, 1.0f), zeros (512, 0.0f), out (512);
    conv.process (one.data(), one.data(), out.data(), out.data(), 1);
    EXPECT_FALSE (conv.atRest());

    int silent = 1;
    bool heard = false;
    while (! conv.atRest() && silent < 100000)
    {
        conv.process (zeros.data(), zeros.data(), out.data(), out.data(), 512);
        heard = heard || std::any_of (out.begin(), out.end(), [] (float v) { return v != 0.0f; });
        silent += 512;
    }
    EXPECT_TRUE (heard);
    EXPECT_GE (silent, 10000);
    EXPECT_LT (silent, 10000 + 5 * 16384);
}

TEST (Room, ANewResponseCrossFadesLinearlyOver50ms)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    const int fade = (int) std::floor (0.05 * rate);

    Room room;
    room.prepare (rate, block);
    room.build (0.0f);
    room.installNow();
    room.jumpGains (1.0f);

    // The same two responses, run side by side on the same input.
    const auto before = makeRoomResponse (0.0, rate), after = makeRoomResponse (0.6, rate);
    PartitionedConvolution oldConv (before.getArrayOfReadPointers(), before.getNumSamples());
    PartitionedConvolution newConv (after.getArrayOfReadPointers(), after.getNumSamples());

    const int n = 12 * block;
    const auto x = noise (n, 5, 0.1f);
    std::vector<float> oldOut ((size_t) n), newOut ((size_t) n), scratch ((size_t) n);
    std::vector<float> left (x), right (x);

    const int swapAt = 4 * block;
    for (int a = 0; a < n; a += block)
    {
        if (a == swapAt)
            room.build (0.6f);  // taken at the next block, which starts the fade

        room.mix (left.data() + a, right.data() + a, block, 1.0f);
        oldConv.process (x.data() + a, x.data() + a, oldOut.data() + a, scratch.data() + a, block);
        if (a >= swapAt)
            newConv.process (x.data() + a, x.data() + a, newOut.data() + a, scratch.data() + a, block);
    }

    for (int t = 0; t < n; t += 7)
    {
        float w = 1.0f;  // weight of the old response
        if (t >= swapAt)
            w = std::max (0.0f, 1.0f - (float) (t - swapAt + 1) / (float) fade);
        const float roomPart = (1.0f - w) * newOut[(size_t) t] + w * oldOut[(size_t) t];
        EXPECT_NEAR (left[(size_t) t], 0.6f * x[(size_t) t] + 0.9f * roomPart, 2e-5) << t;
    }
}
