#pragma once

// The plug-in's side of the conversation with the page: it acts on the
// page's messages and sends the state and the ticks. The editor owns one,
// gives it its "toPlugin" listener and its 33 ms timer, and passes it the
// processor through BridgeHost; everything runs on the message thread.

#include "PageMessages.h"
#include "PluginMessages.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace vellumet
{
// What the bridge needs from the processor and the system.
class BridgeHost
{
public:
    virtual ~BridgeHost() = default;

    virtual int stateCounter() const = 0;
    virtual float parameterValue (int index) const = 0;       // live, in its own range
    virtual void setParameter (int index, float value) = 0;   // own range, limited by it; tells the host
    virtual void pushPageEvent (const PageEvent& event) = 0;  // dropped when the queue is full
    virtual void copyToClipboard (const juce::String& text) = 0;
    virtual void readTick (TickReading& reading) = 0;         // takes the peak
};

class PageBridge
{
public:
    // Returns whether the message reached the page (a hidden page gets none).
    using Emit = std::function<bool (const juce::var& message)>;

    // `emit` may also return nothing, for a page that always receives.
    template <typename EmitFunction>
    PageBridge (BridgeHost& host, EmitFunction&& emit)
        : PageBridge (host, toEmit (std::forward<EmitFunction> (emit)), 0)
    {
    }

    // The "toPlugin" listener.
    void handlePageMessage (const juce::var& message);

    // Every 33 ms: nothing until the page is ready, then a tick, preceded by
    // the state whenever the parameters changed behind the page's back, or a
    // state could not reach it (while hidden) and is still owed. Once the
    // ticks have said the same for kSettleTicks (long enough for the page's
    // smoothed spectrum to settle), only one in kHeartbeatTicks goes out
    // until something changes: an idle page then has nothing to do.
    void timerCallback();

    static constexpr int kSettleTicks = 20;
    static constexpr int kHeartbeatTicks = 30;

    void sendState();
    void sendTick();

    bool isPageReady() const noexcept { return pageReady; }

private:
    PageBridge (BridgeHost& host, Emit emit, int);

    template <typename EmitFunction>
    static Emit toEmit (EmitFunction&& fn)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<EmitFunction&, const juce::var&>>)
            return [f = std::forward<EmitFunction> (fn)] (const juce::var& m) mutable { f (m); return true; };
        else
            return Emit (std::forward<EmitFunction> (fn));
    }

    BridgeHost& host;
    Emit emit;
    bool pageReady = false;
    int lastStateCounter = 0;
    bool stateOwed = false;
    std::unique_ptr<TickReading> reading; // reused: 8 kB of samples each tick
    std::unique_ptr<TickReading> lastSent;
    int sameTicks = 0;                    // ticks in a row that said what the last one sent said
};
} // namespace vellumet
