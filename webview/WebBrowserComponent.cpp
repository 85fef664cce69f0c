/*
 * Runs a web page in a separate helper process and embeds its window in this component. A watcher
 * turns peer and visibility changes into an async update. handleAsyncUpdate then starts the helper
 * once the component is showing with a peer, and afterwards shows, hides or stops it. Frames from
 * the helper reach handleFrame on the message thread, which embeds the helper's window, answers
 * resource requests, passes page messages to listeners and completes script evaluations.
 * Evaluation callbacks wait in a map keyed by id until they are answered, or until they are failed
 * when the helper stops or dies.
 */
#include "WebBrowserComponent.h"

#include "HelperLink.h"

namespace vellumet
{
using webview::FieldReader;
using webview::FieldWriter;
using webview::Frame;
using webview::FrameType;
using webview::HelperLink;

// XEmbed ignores visibility, so we follow our own and our parents' showing
// state (and the arrival of a window) ourselves.
class WebBrowserComponent::Watcher : public juce::ComponentMovementWatcher
{
public:
    explicit Watcher (WebBrowserComponent& o) : juce::ComponentMovementWatcher (&o), owner (o) {}

    // Position changes need nothing here, because resized() already keeps the embedded window's
    // bounds.
    void componentMovedOrResized (bool, bool) override {}
    // Peer and visibility changes are coalesced, so handleAsyncUpdate runs once on the message
    // thread after any burst of them.
    void componentPeerChanged() override { owner.triggerAsyncUpdate(); }
    void componentVisibilityChanged() override { owner.triggerAsyncUpdate(); }

private:
    WebBrowserComponent& owner;
};

WebBrowserComponent::WebBrowserComponent() : WebBrowserComponent (Options {}) {}

WebBrowserComponent::WebBrowserComponent (const Options& o)
    : options (o), watcher (std::make_unique<Watcher> (*this))
{
    setOpaque (false);
}

WebBrowserComponent::~WebBrowserComponent()
{
    // Cancelled first so that a queued update cannot start the helper again during teardown.
    cancelPendingUpdate();
    watcher.reset();
    // Clearing the map before stopHelper means failEvaluations finds nothing and calls no
    // callbacks.
    evaluations.clear(); // nobody is left to tell
    stopHelper();
}

void WebBrowserComponent::evaluateJavascript (const juce::String& script, EvaluationCallback callback)
{
    // With no helper, the callback is answered at once and synchronously, with an error.
    if (helper == nullptr)
    {
        if (callback)
            callback (EvaluationResult (EvaluationResult::Error { "no page" }));
        return;
    }

    // Ids start at 1. A call without a callback still uses an id but stores no entry, so
    // handleFrame drops the helper's answer to it.
    const auto id = nextEvaluationId++;
    if (callback)
        evaluations[id] = std::move (callback);
    helper->send (FrameType::evaluate, FieldWriter().u32 (id).bytes (script.toStdString()).out);
}

// Evaluations the helper can no longer answer.
void WebBrowserComponent::failEvaluations()
{
    // The map is moved out first, so a callback that starts a new evaluation adds to a fresh map
    // rather than the one being walked. The SafePointer stops the loop if a callback deletes this
    // component.
    auto pending = std::move (evaluations);
    evaluations.clear();
    juce::Component::SafePointer<WebBrowserComponent> alive (this);
    for (auto& [id, callback] : pending)
        if (alive != nullptr)
            callback (EvaluationResult (EvaluationResult::Error { "the page has gone" }));
}

juce::String WebBrowserComponent::getResourceProviderRoot()
{
    return "juce://juce.backend/";
}

void WebBrowserComponent::goToURL (const juce::String& url)
{
    // Remembered even with no helper, so that startHelper can navigate here once a helper runs.
    currentURL = url;
    if (helper != nullptr)
        helper->send (FrameType::navigate, FieldWriter().bytes (url.toStdString()).out);
}

bool WebBrowserComponent::emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& object)
{
    if (helper == nullptr || ! pageShown || ! options.nativeIntegration)
        return false;

    FieldWriter w;
    w.bytes (eventId.toString().toStdString()).bytes (juce::JSON::toString (object, true).toStdString());
    // Best effort: the link refuses the frame while more than backlogLimit bytes are still queued.
    return helper->send (FrameType::emit, std::move (w.out), HelperLink::Delivery::bestEffort);
}

void WebBrowserComponent::resized()
{
    if (embedded != nullptr)
        embedded->setBounds (getLocalBounds());
}

// Brings the helper in line with whether we are on screen now.
void WebBrowserComponent::handleAsyncUpdate()
{
    // A peer is also required, since the embedded window needs a native parent window.
    const bool onScreen = isShowing() && getPeer() != nullptr;

    if (onScreen)
    {
        // Nothing here clears helperFailed, so after a failed start or a crash the helper is not
        // tried again.
        if (helper == nullptr && ! helperFailed)
            startHelper();
        showEmbeddedWindow (true);
    }
    else if (options.keepPageLoaded)
    {
        showEmbeddedWindow (false);
    }
    else
    {
        stopHelper();
    }
}

void WebBrowserComponent::showEmbeddedWindow (bool shouldShow)
{
    if (embedded != nullptr)
    {
        // Taking the XEmbed child out of the hierarchy is what unmaps it.
        if (shouldShow && embedded->getParentComponent() == nullptr)
        {
            addAndMakeVisible (*embedded);
            embedded->setBounds (getLocalBounds());
        }
        else if (! shouldShow && embedded->getParentComponent() != nullptr)
        {
            removeChildComponent (embedded.get());
        }
    }

    // A visibility frame goes out only when the state actually changes.
    if (helper != nullptr && shouldShow != pageShown)
    {
        pageShown = shouldShow;
        helper->send (FrameType::visibility, FieldWriter().u8 (shouldShow ? 1 : 0).out);
    }
}

void WebBrowserComponent::startHelper()
{
    HelperLink::Handlers handlers;
    handlers.onFrame = [this] (Frame&& f) { handleFrame (std::move (f)); };
    // This runs inside the mailbox's delivery. Resetting helper marks the mailbox inactive, so no
    // further frames are delivered to this component.
    handlers.onClosed = [this]
    {
        // The helper died: keep the editor alive and show what lies beneath.
        embedded.reset();
        helper.reset();
        pageShown = false;
        helperFailed = true;
        failEvaluations();
    };

    helper = HelperLink::start (HelperLink::locateHelper(), std::move (handlers));
    if (helper == nullptr)
    {
        helperFailed = true;
        return;
    }

    // Repeated names collect into lists: ("a",1), ("a",2), ("b",3) become {"a":[1,2],"b":[3]}.
    auto data = std::make_unique<juce::DynamicObject>();
    for (auto& [name, value] : options.initialisationData)
    {
        const juce::Identifier id (name);
        if (! data->hasProperty (id))
            data->setProperty (id, juce::Array<juce::var>());
        data->getProperty (id).getArray()->add (value);
    }

    FieldWriter init;
    // Field order: the JSON data, the integration flag, then the origin, which is an empty string
    // when none was given.
    init.bytes (juce::JSON::toString (juce::var (data.release()), true).toStdString())
        .u8 (options.nativeIntegration ? 1 : 0)
        .bytes (options.allowedOrigin.value_or (juce::String()).toStdString());
    helper->send (FrameType::init, std::move (init.out));

    // Set before goToURL. The later showEmbeddedWindow(true) from handleAsyncUpdate then sees no
    // change and sends no visibility frame.
    pageShown = true;
    if (currentURL.isNotEmpty())
        goToURL (currentURL);
}

void WebBrowserComponent::stopHelper()
{
    // Unembed first so that the window leaves our hierarchy before it dies.
    embedded.reset();
    // Destroying the link joins its I/O thread and reaps the child before this returns.
    helper.reset();
    pageShown = false;
    failEvaluations();
}

void WebBrowserComponent::handleFrame (Frame&& frame)
{
    FieldReader r (frame.body);

    switch (frame.type)
    {
        case FrameType::windowId:
            // Only the first window id is used. If the page is hidden when it arrives, the window
            // is added at the next show.
            if (auto id = r.u64(); id && embedded == nullptr)
            {
                embedded = std::make_unique<juce::XEmbedComponent> (static_cast<unsigned long> (*id), true, false);
                if (pageShown)
                    showEmbeddedWindow (true);
            }
            return;

        case FrameType::resourceRequest:
            answerResourceRequest (frame);
            return;

        case FrameType::pageMessage:
            // This body is raw UTF-8 JSON rather than encoded fields.
            handlePageMessage (juce::String::fromUTF8 (frame.body.data(), (int) frame.body.size()));
            return;

        case FrameType::evaluated:
        {
            auto id = r.u32();
            auto ok = r.u8();
            auto text = r.bytes();
            // Any missing or short field drops the whole frame.
            if (r.failed())
                return;
            auto it = evaluations.find (*id);
            if (it == evaluations.end())
                return;
            // The callback is taken out and erased before it is called, so a callback that
            // re-enters or deletes this component finds the map consistent.
            auto callback = std::move (it->second);
            evaluations.erase (it);
            const auto s = juce::String::fromUTF8 (text->data(), (int) text->size());
            callback (*ok != 0 ? EvaluationResult (juce::JSON::fromString (s))
                               : EvaluationResult (EvaluationResult::Error { s }));
            return;
        }

        default:
            return;
    }
}

void WebBrowserComponent::answerResourceRequest (const Frame& frame)
{
    FieldReader r (frame.body);
    auto id = r.u32();
    auto path = r.bytes();
    // Without a helper there is nobody to answer, so the request is dropped.
    if (r.failed() || helper == nullptr)
        return;

    std::optional<Resource> resource;
    if (options.resourceProvider)
        resource = options.resourceProvider (juce::String::fromUTF8 (path->data(), (int) path->size()));

    FieldWriter w;
    w.u32 (*id);
    if (resource)
        w.u32 (200).bytes (resource->mimeType.toStdString()).bytes (resource->data.data(), resource->data.size());
    else
        w.u32 (404).bytes ("text/plain").bytes ("");
    helper->send (FrameType::resourceResponse, std::move (w.out));
}

void WebBrowserComponent::handlePageMessage (const juce::String& json)
{
    const auto message = juce::JSON::parse (json);
    const auto eventId = message.getProperty ("eventId", {}).toString();
    // Messages without an eventId are ignored.
    if (eventId.isEmpty())
        return;

    const auto payload = message.getProperty ("payload", {});

    // A listener may close the editor and delete us; stop if it did.
    juce::Component::SafePointer<WebBrowserComponent> alive (this);
    // Every listener registered under the matching id receives the payload, in the order the
    // listeners were added.
    for (std::size_t i = 0; alive != nullptr && i < options.eventListeners.size(); ++i)
    {
        if (options.eventListeners[i].first.toString() != eventId)
            continue;
        // A copy: the listener may delete us, and with us the original.
        if (auto listener = options.eventListeners[i].second)
            listener (payload);
    }
}
} // namespace vellumet
