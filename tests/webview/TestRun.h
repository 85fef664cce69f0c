#pragma once

// How the X-display test apps end: one verdict line, then the exit status.

#include <juce_events/juce_events.h>

#include <cstdio>
#include <utility>

namespace vellumet::testing
{
// Only the first call counts: later failures are echoes of the first.
inline void finishRun (bool& finished, bool ok, const juce::String& why)
{
    if (std::exchange (finished, true))
        return;
    std::printf ("%s%s\n", ok ? "PASS" : "FAIL: ", why.toRawUTF8());
    std::fflush (stdout);
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->setApplicationReturnValue (ok ? 0 : 1);
    juce::MessageManager::callAsync ([] { juce::JUCEApplicationBase::quit(); });
}
} // namespace vellumet::testing
