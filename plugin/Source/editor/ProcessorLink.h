#pragma once

// PageBridge's view of the real processor: the exchange members, the host
// parameters, the page-event queue and the system clipboard. Message thread.

#include "PageBridge.h"

#include <array>
#include <atomic>

class VellumetProcessor;

namespace vellumet
{
class ProcessorLink : public BridgeHost
{
public:
    explicit ProcessorLink (VellumetProcessor& processor);

    int stateCounter() const override;
    float parameterValue (int index) const override;
    void setParameter (int index, float value) override;
    void pushPageEvent (const PageEvent& event) override;
    void copyToClipboard (const juce::String& text) override;
    void readTick (TickReading& reading) override;

private:
    VellumetProcessor& processor;
    std::array<std::atomic<float>*, kParamCount> liveValues {};
};
} // namespace vellumet
