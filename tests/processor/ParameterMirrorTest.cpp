#include "ProcessorTestUtil.h"
#include "processor/ParameterMirror.h"

using namespace vellumet;

namespace
{
struct ParamRecorder
{
    std::vector<std::pair<int, double>> calls;
    void setParam (int i, double v) { calls.emplace_back (i, v); }
};

struct HostValues
{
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

    mirror.copy (engine, host.pointers.data(), -1.0f);
    ASSERT_EQ (engine.calls.size(), (size_t) kParamCount);
    EXPECT_EQ (engine.calls[pDpan0 + 1].second, (double) -0.17f);  // widened from the host's float

    engine.calls.clear();
    mirror.copy (engine, host.pointers.data(), -1.0f);
    EXPECT_TRUE (engine.calls.empty());

    host.values[pVol] = 0.2f;
    mirror.copy (engine, host.pointers.data(), -1.0f);
    ASSERT_EQ (engine.calls.size(), 1u);
    EXPECT_EQ (engine.calls[0], std::make_pair ((int) pVol, (double) 0.2f));

    engine.calls.clear();
    mirror.forceAll();
    mirror.copy (engine, host.pointers.data(), -1.0f);
    EXPECT_EQ (engine.calls.size(), (size_t) kParamCount);
}

TEST (ParameterMirror, MuteTakesHostMovesButNotTheEchoOfAWheelPush)
{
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
    mirror.copy (engine, host.pointers.data(), 0.6f);
    EXPECT_EQ (engine.calls[pMute], std::make_pair ((int) pMute, (double) 0.6f));
}
