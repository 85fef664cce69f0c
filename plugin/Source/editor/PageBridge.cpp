#include "PageBridge.h"

namespace vellumet
{
PageBridge::PageBridge (BridgeHost& h, Emit e, int)
    : host (h), emit (std::move (e)), reading (std::make_unique<TickReading>())
{
}

void PageBridge::handlePageMessage (const juce::var& message)
{
    const auto command = decodePageMessage (message);

    switch (command.kind)
    {
        case PageCommand::Kind::ready:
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
        sendState();
    sendTick();
}

void PageBridge::sendState()
{
    lastStateCounter = host.stateCounter();

    std::array<float, kParamCount> values {};
    for (int i = 0; i < kParamCount; ++i)
        values[(size_t) i] = host.parameterValue (i);
    stateOwed = ! emit (makeStateMessage (values));
}

void PageBridge::sendTick()
{
    host.readTick (*reading);
    emit (makeTickMessage (*reading));
}
} // namespace vellumet
