// Any JSON value as a page message, through the editor's decoding and its
// bridge. Whatever the page sends, a parameter is only ever set by index in
// range with a finite value, and every queued event has a known type.

#include "FuzzSupport.h"
#include "VellumetParams.h"
#include "editor/PageBridge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace vellumet;

namespace
{
class CheckingHost : public BridgeHost
{
public:
    int stateCounter() const override { return counter; }
    float parameterValue (int index) const override { return values[(size_t) index]; }

    void setParameter (int index, float value) override
    {
        vfuzz::check (index >= 0 && index < kParamCount, "set of a parameter that does not exist");
        vfuzz::check (std::isfinite (value), "set with a value that is not finite");
        values[(size_t) index] = std::clamp (value, (float) kParams[index].min, (float) kParams[index].max);
        ++counter;
    }

    void pushPageEvent (const PageEvent& e) override
    {
        vfuzz::check (e.type >= PageEvent::on && e.type <= PageEvent::panic, "queued event of unknown type");
        vfuzz::check (std::isfinite (e.value), "queued event value not finite");
    }

    void copyToClipboard (const juce::String& text) override { vfuzz::check (text.length() >= 0, "clipboard text"); }
    void readTick (TickReading& r) override { r.sampleRate = 48000.0; }

    std::array<float, kParamCount> values {};
    int counter = 1;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // The bridge hands over what the web view parsed from the page's JSON,
    // which is always valid UTF-8.
    if (! vfuzz::isWebText (data, size))
        return 0;

    const auto message = juce::JSON::parse (juce::String::fromUTF8 ((const char*) data, (int) size));

    const auto command = decodePageMessage (message);
    vfuzz::check (command.parameter >= -1 && command.parameter < kParamCount, "decoded parameter index");
    vfuzz::check (std::isfinite (command.value), "decoded value not finite");

    CheckingHost host;
    int sent = 0;
    PageBridge bridge (host, [&sent] (const juce::var& m) { sent += m.getDynamicObject() != nullptr ? 1 : 0; });
    bridge.handlePageMessage (message);
    bridge.timerCallback();
    vfuzz::check (sent == (bridge.isPageReady() ? 2 : 0), "bridge sent an unexpected number of messages");
    return 0;
}
