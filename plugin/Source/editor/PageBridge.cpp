/*
 * Carries messages between the page and the host. Messages from the page are decoded and passed to
 * the host as parameter changes, queued events or clipboard text. Once the page reports ready, the
 * timer sends it the full parameter state whenever the host's state counter moves or an earlier
 * send failed. Otherwise it sends the display readings. reading and lastSent are swapped after
 * each send, so lastSent always holds what the page last got.
 */
#include "PageBridge.h"

#include <cmath>

namespace vellumet
{
PageBridge::PageBridge (BridgeHost& h, Emit e, int)
    : host (h), emit (std::move (e)), reading (std::make_unique<TickReading>()),
      lastSent (std::make_unique<TickReading>())
{
}

namespace
{
// The same for the page: the load, which goes out in slot 3 of the display
// values and is shown in whole percent, within half a percent.
bool sameForThePage (const TickReading& a, const TickReading& b)
{
    for (int i = 0; i < kVizSize; ++i)
        if (i != 3 && a.viz[(size_t) i] != b.viz[(size_t) i])
            return false;
    return a.peak == b.peak && a.sampleRate == b.sampleRate
        && std::abs (a.audioLoad - b.audioLoad) < 0.005f && a.wave == b.wave;
}
} // namespace

void PageBridge::handlePageMessage (const juce::var& message)
{
    const auto command = decodePageMessage (message);

    switch (command.kind)
    {
        case PageCommand::Kind::ready:
            // Until this message arrives, the timer sends nothing.
            pageReady = true;
            sendState();
            return;

        case PageCommand::Kind::setParameter:
            if (command.parameter >= 0)
                host.setParameter (command.parameter, command.value);
            // The page already shows this change; don't echo it back.
            lastStateCounter = host.stateCounter();
            return;

        case PageCommand::Kind::queueEvent:
            host.pushPageEvent (command.event);
            return;

        case PageCommand::Kind::copyText:
            host.copyToClipboard (command.text);
            return;

        case PageCommand::Kind::ignore:
            return;
    }
}

void PageBridge::timerCallback()
{
    if (! pageReady)
        return;

    if (stateOwed || host.stateCounter() != lastStateCounter)
    {
        sendState();
        // A state send also sends a fresh tick, which restarts the count of unchanged readings.
        sendTick();
        return;
    }

    host.readTick (*reading);
    sameTicks = sameForThePage (*reading, *lastSent) ? sameTicks + 1 : 0;
    // Once readings have matched for kSettleTicks calls, only every kHeartbeatTicks-th call still
    // sends, as a heartbeat.
    if (sameTicks >= kSettleTicks && sameTicks % kHeartbeatTicks != 0)
        return;

    emit (makeTickMessage (*reading));
    std::swap (reading, lastSent);
}

void PageBridge::sendState()
{
    lastStateCounter = host.stateCounter();

    std::array<float, kParamCount> values {};
    for (int i = 0; i < kParamCount; ++i)
        values[(size_t) i] = host.parameterValue (i);
    // A failed emit leaves stateOwed set, so the next timer call tries again.
    stateOwed = ! emit (makeStateMessage (values));
}

void PageBridge::sendTick()
{
    host.readTick (*reading);
    emit (makeTickMessage (*reading));
    std::swap (reading, lastSent);
    sameTicks = 0;
}
} // namespace vellumet
