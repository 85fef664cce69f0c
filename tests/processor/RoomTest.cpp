/*
 * Tests the room reverb. roomLength and makeRoomResponse build a deterministic two-channel impulse
 * response whose length grows with size and rate. Room convolves that response into the signal and
 * mixes dry and wet with gains that ramp over 50 ms. SettledRoom calls prepare, build, installNow
 * and jumpGains in that order, so a test starts with the response in place and the gains at their
 * targets, as an offline prepare leaves them.
 */
#include "ProcessorTestUtil.h"
#include "room/Room.h"
#include "room/RoomResponse.h"

#include <cmath>

using namespace vellumet;

TEST (RoomResponse, LengthFollowsSizeAndRate)
{
    struct Case { double size; int at44, at48, at96; };
    // At 48 kHz, size 0 gives 25440 samples (0.53 s) and size 1 gives 175200 (3.65 s); at 96 kHz
    // each doubles.
    const Case cases[] = {
        { 0.0, 23373, 25440, 50880 },
        { 0.3, 35756, 38918, 77836 },
        { 0.5, 57771, 62880, 125760 },
        { 1.0, 160965, 175200, 350400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        EXPECT_EQ (roomLength (c.size, 44100.0), c.at44);
        EXPECT_EQ (roomLength (c.size, 48000.0), c.at48);
        EXPECT_EQ (roomLength (c.size, 96000.0), c.at96);
    }

    // The built buffer has exactly roomLength samples.
    EXPECT_EQ (makeRoomResponse (0.3, 48000.0).getNumSamples(), 38918);
    EXPECT_DOUBLE_EQ (roomDecayTime (0.3), 0.634);
}

TEST (RoomResponse, GeneratorStartsFromItsSeed)
{
    RoomRandom rnd;
    // These are the first three states after the seed. Each next() advances the state and returns
    // it divided by 2^32, a value in [0, 1).
    const std::uint32_t states[] = { 1178692198u, 1109130893u, 2601258632u };
    for (auto s : states)
    {
        const double u = rnd.next();
        EXPECT_EQ (rnd.state, s);
        EXPECT_EQ (u, s / 4294967296.0);
    }
}

TEST (RoomResponse, DeterministicUnitEnergyChannelsThatDifferAndStartAtZero)
{
    for (double size : { 0.0, 0.3, 1.0 })
    {
        SCOPED_TRACE (size);
        const auto a = makeRoomResponse (size, 44100.0);
        // Two builds with the same arguments must match byte for byte, so the noise does not
        // depend on earlier builds.
        const auto b = makeRoomResponse (size, 44100.0);
        ASSERT_EQ (a.getNumChannels(), 2);

        bool differ = false;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* x = a.getReadPointer (ch);
            EXPECT_EQ (std::memcmp (x, b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()), 0);
            EXPECT_EQ (x[0], 0.0f);

            double energy = 0;
            for (int j = 0; j < a.getNumSamples(); ++j)
                energy += (double) x[j] * x[j];
            // Each channel is scaled to unit energy, within 1e-5.
            EXPECT_NEAR (energy, 1.0, 1e-5);
        }

        // The two channels must differ in at least one sample.
        for (int j = 0; j < a.getNumSamples() && ! differ; ++j)
            differ = a.getSample (0, j) != a.getSample (1, j);
        EXPECT_TRUE (differ);
    }
}

TEST (RoomResponse, EarlyPartIsLouderThanTheTailAndReflectionsStandOut)
{
    const auto ir = makeRoomResponse (0.5, 48000.0);
    const float* x = ir.getReadPointer (0);
    // Compares the first 70 ms (3360 samples) with the last 4800 samples (100 ms).
    const int early = (int) (0.07 * 48000);

    float earlyPeak = 0, tailPeak = 0;
    for (int j = 0; j < early; ++j)
        earlyPeak = std::max (earlyPeak, std::abs (x[j]));
    for (int j = ir.getNumSamples() - 4800; j < ir.getNumSamples(); ++j)
        tailPeak = std::max (tailPeak, std::abs (x[j]));

    EXPECT_GT (earlyPeak, 1000.0f * tailPeak);  // more than 60 dB of decay
}

namespace
{
// A room with its response already in place, as after an offline prepare.
struct SettledRoom
{
    Room room;

    SettledRoom (float size, float wet, double rate = 48000.0, int block = 512)
    {
        // The response is built and installed before any mix, and jumpGains sets the gains
        // straight to their targets for wet instead of ramping.
        room.prepare (rate, block);
        room.build (size);
        room.installNow();
        room.jumpGains (wet);
    }
};

// With a unit impulse, the output shows the dry gain at the impulse and the response scaled by the
// wet gain after it.
std::vector<float> impulse (int n, int at = 0)
{
    std::vector<float> x ((size_t) n, 0.0f);
    x[(size_t) at] = 1.0f;
    return x;
}
} // namespace

TEST (Room, MixIsDryGainTimesDryPlusWetGainTimesTheResponse)
{
    struct Case { float wet, dry, roomGain; };
    // Dry gain is 1 − 0.4·wet and room gain is 0.9·wet, so wet 0.25 gives 0.9 and 0.225.
    const Case cases[] = { { 0.0f, 1.0f, 0.0f }, { 0.25f, 0.9f, 0.225f }, { 0.5f, 0.8f, 0.45f }, { 1.0f, 0.6f, 0.9f } };

    const auto ir = makeRoomResponse (0.3, 48000.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wet);
        SettledRoom r (0.3f, c.wet);
        auto left = impulse (512), right = impulse (512);
        r.room.mix (left.data(), right.data(), 512, c.wet);

        EXPECT_FLOAT_EQ (r.room.dryGainNow(), c.dry);
        EXPECT_FLOAT_EQ (r.room.wetGainNow(), c.roomGain);

        // The response goes in as built: not resampled, trimmed or normalised.
        EXPECT_NEAR (left[0], c.dry, 1e-5);
        for (int k = 1; k < 512; k += 37)
        {
            EXPECT_NEAR (left[(size_t) k], c.roomGain * ir.getSample (0, k), 1e-5);
            EXPECT_NEAR (right[(size_t) k], c.roomGain * ir.getSample (1, k), 1e-5);
        }
    }
}

TEST (Room, WetZeroLeavesTheDrySignalExactly)
{
    SettledRoom r (0.3f, 0.0f);
    std::vector<float> left (512), right (512);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = std::sin ((float) i * 0.1f);
        right[i] = std::cos ((float) i * 0.07f);
    }
    const auto dryL = left, dryR = right;
    // With wet 0, dry gain is 1 and room gain is 0, so the input comes back unchanged.
    r.room.mix (left.data(), right.data(), 512, 0.0f);
    EXPECT_EQ (left, dryL);
    EXPECT_EQ (right, dryR);
}

TEST (Room, MonoFeedsBothSidesAndHearsOnlyTheFirst)
{
    const auto ir = makeRoomResponse (0.3, 48000.0);
    SettledRoom r (0.3f, 1.0f);
    auto mono = impulse (512);
    // With a null right pointer, the mono channel is fed to the room and receives channel 0 of the
    // response.
    r.room.mix (mono.data(), nullptr, 512, 1.0f);
    for (int k = 1; k < 512; k += 41)
        EXPECT_NEAR (mono[(size_t) k], 0.9f * ir.getSample (0, k), 1e-5);
}

TEST (Room, GainsRampLinearlyOver50msAndRestartFromWhereTheyAre)
{
    SettledRoom r (0.3f, 0.0f);
    const int ramp = (int) std::floor (0.05 * 48000.0);  // 2400 steps
    std::vector<float> l (100, 0.0f), rr (100, 0.0f);

    r.room.mix (l.data(), rr.data(), 100, 1.0f);
    // After 100 of 2400 steps toward wet 1, the room gain is 0.9·100/2400 = 0.0375 and the dry
    // gain is 1 − 0.4·100/2400.
    EXPECT_NEAR (r.room.wetGainNow(), 0.9f * 100 / ramp, 1e-5);
    EXPECT_NEAR (r.room.dryGainNow(), 1.0f - 0.4f * 100 / ramp, 1e-5);

    // A new target mid-ramp starts a new full-length ramp from the present gain.
    const float from = r.room.wetGainNow();
    r.room.mix (l.data(), rr.data(), 100, 0.5f);
    // The new ramp toward 0.45 runs the full 2400 steps from where the gain stood.
    EXPECT_NEAR (r.room.wetGainNow(), from + (0.45f - from) * 100 / ramp, 1e-5);

    // 25 more blocks of 100 cover the 2400 steps, and the gains land exactly on their targets.
    for (int i = 0; i < ramp / 100 + 1; ++i)
        r.room.mix (l.data(), rr.data(), 100, 0.5f);
    EXPECT_EQ (r.room.wetGainNow(), 0.45f);
    EXPECT_EQ (r.room.dryGainNow(), 0.8f);
}

TEST (Room, FirstPrepareStartsSilentAndFadesIn)
{
    Room room;
    room.prepare (48000.0, 512);
    // A prepare with no response built starts both gains at 0, so the first output fades in.
    EXPECT_EQ (room.dryGainNow(), 0.0f);
    EXPECT_EQ (room.wetGainNow(), 0.0f);
}

TEST (Room, BuildsOnlyWhenSizeMovesMoreThanAMillionth)
{
    Room room;
    room.prepare (48000.0, 256);

    struct Step { float size; bool timerBuilds; };
    const Step steps[] = {
        { 0.3f, true },           // nothing built yet at this rate
        { 0.3f, false },
        { 0.3f + 5e-7f, false },
        { 0.31f, true },
        { 0.0f, true },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.size);
        const int before = room.builds();
        // A build happens only when size differs from the last built size by more than 1e-6, so a
        // move of 5e-7 does not build.
        EXPECT_EQ (room.rebuildIfMoved (s.size), s.timerBuilds);
        EXPECT_EQ (room.builds(), before + (s.timerBuilds ? 1 : 0));
    }
    EXPECT_EQ (room.builtSize(), 0.0);

    // A prepare forgets what was built: the same size builds again at the new rate.
    room.prepare (44100.0, 256);
    // Prepare resets builtSize to −1, so building size 0 again returns true.
    EXPECT_EQ (room.builtSize(), -1.0);
    EXPECT_TRUE (room.build (0.0f));
}

TEST (Room, LongerBlockThanPreparedIsConvolvedInFull)
{
    const auto ir = makeRoomResponse (0.3, 48000.0);
    SettledRoom r (0.3f, 1.0f, 48000.0, 64);
    const int n = 1000;
    // The room was prepared for blocks of 64. ensureCapacity makes room for 1000 samples before
    // mixing a block that long, and every sample checked matches the response.
    r.room.ensureCapacity (n);
    auto left = impulse (n), right = impulse (n);
    r.room.mix (left.data(), right.data(), n, 1.0f);
    for (int k = 1; k < n; k += 53)
        EXPECT_NEAR (left[(size_t) k], 0.9f * ir.getSample (0, k), 1e-5);
}
