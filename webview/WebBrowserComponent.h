#pragma once

// A web view with an event bridge, in-memory resources and initialisation
// data, for the editor. The framework version we build with has none of
// these, so this class offers the same shape under our own namespace:
//
//   vellumet::WebBrowserComponent view { vellumet::WebBrowserComponent::Options{}
//       .withNativeIntegrationEnabled()
//       .withResourceProvider ([] (const juce::String& path) { ... })
//       .withEventListener ("toPlugin", [] (juce::var message) { ... }) };
//   view.goToURL (vellumet::WebBrowserComponent::getResourceProviderRoot());
//   view.emitEventIfBrowserIsVisible ("fromPlugin", object);
//
// The page finds window.__JUCE__ before any of its scripts run:
// backend.emitEvent (id, object), backend.addEventListener (id, fn) returning
// a token, backend.removeEventListener (token), and initialisationData (each
// name holds a list of the values given for it).
//
// On Linux the page runs in a helper process (WebKitGTK in a GtkPlug, see
// helper/WebViewHelper.cpp) embedded here through XEmbed. The helper starts
// only once this component is really on screen, so an editor can be built
// without a display; it stops with the component, or when hidden unless the
// page is to be kept loaded.

#include "WebResource.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vellumet
{
namespace webview
{
class HelperLink;
struct Frame;
}

class WebBrowserComponent : public juce::Component,
                            private juce::AsyncUpdater
{
public:
    using Resource = WebResource;
    using ResourceProvider = std::function<std::optional<Resource> (const juce::String& path)>;
    using EventListener = std::function<void (juce::var)>;

    class Options
    {
    public:
        enum class Backend
        {
            defaultBackend,
            ie,
            webview2
        };

        // Settings for the Windows web view; accepted so that callers can be
        // written once, and ignored here.
        class WinWebView2
        {
        public:
            [[nodiscard]] WinWebView2 withUserDataFolder (const juce::File& f) const { auto c = *this; c.userDataFolder = f; return c; }
            [[nodiscard]] WinWebView2 withBackgroundColour (juce::Colour c) const { auto o = *this; o.background = c; return o; }
            [[nodiscard]] WinWebView2 withStatusBarDisabled() const { return *this; }
            [[nodiscard]] WinWebView2 withBuiltInErrorPageDisabled() const { return *this; }

            juce::File userDataFolder;
            juce::Colour background;
        };

        [[nodiscard]] Options withBackend (Backend b) const { auto o = *this; o.backend = b; return o; }
        [[nodiscard]] Options withWinWebView2Options (const WinWebView2& w) const { auto o = *this; o.winWebView2 = w; return o; }
        [[nodiscard]] Options withNativeIntegrationEnabled (bool enabled = true) const { auto o = *this; o.nativeIntegration = enabled; return o; }
        [[nodiscard]] Options withKeepPageLoadedWhenBrowserIsHidden() const { auto o = *this; o.keepPageLoaded = true; return o; }

        // Repeating a name adds another value to that name's list.
        [[nodiscard]] Options withInitialisationData (juce::StringRef name, const juce::var& value) const
        {
            auto o = *this;
            o.initialisationData.emplace_back (juce::String (name), value);
            return o;
        }

        // allowedOrigin, when given, is sent as Access-Control-Allow-Origin
        // with every resource.
        [[nodiscard]] Options withResourceProvider (ResourceProvider provider,
                                                    std::optional<juce::String> allowedOrigin = std::nullopt) const
        {
            auto o = *this;
            o.resourceProvider = std::move (provider);
            o.allowedOrigin = std::move (allowedOrigin);
            return o;
        }

        [[nodiscard]] Options withEventListener (const juce::Identifier& eventId, EventListener listener) const
        {
            auto o = *this;
            o.eventListeners.emplace_back (eventId, std::move (listener));
            return o;
        }

        Backend backend = Backend::defaultBackend;
        WinWebView2 winWebView2;
        bool nativeIntegration = false;
        bool keepPageLoaded = false;
        std::vector<std::pair<juce::String, juce::var>> initialisationData;
        ResourceProvider resourceProvider;
        std::optional<juce::String> allowedOrigin;
        std::vector<std::pair<juce::Identifier, EventListener>> eventListeners;
    };

    // What a script evaluated in the page gave back: its value (as JSON
    // would carry it), or why there is none.
    class EvaluationResult
    {
    public:
        struct Error
        {
            juce::String message;
        };

        explicit EvaluationResult (juce::var v) : value (std::move (v)) {}
        explicit EvaluationResult (Error e) : error (std::move (e)) {}

        const juce::var* getResult() const { return error ? nullptr : &value; }
        const Error* getError() const { return error ? &*error : nullptr; }

    private:
        juce::var value;
        std::optional<Error> error;
    };

    using EvaluationCallback = std::function<void (EvaluationResult)>;

    WebBrowserComponent();
    explicit WebBrowserComponent (const Options& options);
    ~WebBrowserComponent() override;

    // Opens a page; only addresses under getResourceProviderRoot() are loaded.
    void goToURL (const juce::String& url);

    // Sends an event to the page's listeners. Dropped while the view is not
    // on screen (a hidden page is paused), or when the page falls too far
    // behind; never waits for the page. Returns whether it went out.
    bool emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& object);

    // Runs a script in the page; the callback comes on the message thread,
    // with an error if there is no page (not on screen yet, or gone).
    void evaluateJavascript (const juce::String& script, EvaluationCallback callback = nullptr);

    // The address whose paths the resource provider serves.
    static juce::String getResourceProviderRoot();

    void resized() override;

private:
    class Watcher;

    void handleAsyncUpdate() override;
    void startHelper();
    void stopHelper();
    void handleFrame (webview::Frame&& frame);
    void handlePageMessage (const juce::String& json);
    void answerResourceRequest (const webview::Frame& frame);
    void showEmbeddedWindow (bool shouldShow);
    void failEvaluations();

    Options options;
    juce::String currentURL;
    std::unique_ptr<Watcher> watcher;
    std::unique_ptr<webview::HelperLink> helper;
    std::unique_ptr<juce::XEmbedComponent> embedded;
    std::map<std::uint32_t, EvaluationCallback> evaluations;
    std::uint32_t nextEvaluationId = 1;
    bool pageShown = false;
    bool helperFailed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebBrowserComponent)
};
} // namespace vellumet
