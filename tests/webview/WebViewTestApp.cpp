// End-to-end check of the web view component on a real X display: a window
// shows a small page served from memory, and the app drives it through the
// event bridge. Exit code 0 and "PASS" on success; the first failure is
// printed and ends the run with 1. Run it under Xvfb (run_under_xvfb.sh).
//
// What it checks, in order:
//   - a view that is never on screen starts no process;
//   - the page sees window.__JUCE__ and the initialisation data (a repeated
//     name holds both values) and says hello;
//   - an emitted event with 2048 numbers reaches the page, which answers;
//   - a removed page listener is not called;
//   - resources: an unknown path answers 404, a path with a query is served;
//   - navigating outside the resource root and opening windows are refused;
//   - hiding a parent hides the page (visibilityState), events emitted while
//     hidden are dropped, showing it again does not reload the page;
//   - closing the window leaves no helper or WebKit process behind;
//   - a second view whose helper is killed leaves the app running and the
//     helper reaped.

#include "ProcessTree.h"
#include "TestRun.h"
#include "WebBrowserComponent.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdio>
#include <dirent.h>
#include <set>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
// The script is loaded by a relative path, so that request also passes through the resource
// provider.
const char* const fixturePage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>fixture</title>
<style>body { background: #17120d; color: #e8dcc8; font: 32px sans-serif; }</style>
<script src="js/fixture.js"></script></head>
<body><h1>Web view fixture</h1><p id="state">loading</p></body></html>
)HTML";

// Each load draws a random pageId and tags every message with it, which lets the C++ side spot a
// reload. The listener added first is removed at once and reports if it is ever called. "leave"
// tries to navigate to another host and then open a window, and reports "stayed" after two 300 ms
// delays if the page is still there. "hello" carries the initialisation data and the starting
// visibility state.
const char* const fixtureScript = R"JS(
const pageId = Math.random().toString (36).slice (2);
const backend = window.__JUCE__.backend;
const send = (m) => backend.emitEvent ('toPlugin', Object.assign ({ page: pageId }, m));

const unwanted = backend.addEventListener ('fromPlugin', () => send ({ t: 'removedListenerCalled' }));
backend.removeEventListener (unwanted);

backend.addEventListener ('fromPlugin', (m) => {
  if (m.t === 'ping')
    send ({ t: 'pong', n: m.n, count: (m.wave || []).length, last: (m.wave || [])[2047] });
  else if (m.t === 'fetch')
    Promise.all ([fetch ('no/such/file.txt').then (r => r.status),
                  fetch ('js/fixture.js?v=2').then (r => r.status)])
      .then (s => send ({ t: 'fetched', statuses: s }));
  else if (m.t === 'leave') {
    location.href = 'juce://elsewhere.host/elsewhere.html';
    setTimeout (() => {
      window.open ('juce://juce.backend/opened.html');
      setTimeout (() => send ({ t: 'stayed' }), 300);
    }, 300);
  }
});

document.addEventListener ('visibilitychange', () => send ({ t: 'visibility', state: document.visibilityState }));
document.getElementById ('state') || document.addEventListener ('DOMContentLoaded', () => {
  document.getElementById ('state').textContent = 'bridge ready, page ' + pageId;
});
send ({ t: 'hello', init: window.__JUCE__.initialisationData, state: document.visibilityState });
)JS";

//==============================================================================
using vellumet::testing::descendantsOf;

// A killed child stays listed in /proc until its parent reaps it, so this check also tells whether
// reaping has happened.
bool processExists (pid_t pid)
{
    return juce::File ("/proc/" + juce::String (pid)).exists();
}

//==============================================================================
class Scenario : public juce::Component
{
public:
    // The view sits inside holder so that the hidden step can hide a parent, not the view itself.
    // Going to the provider root makes the first request reach serve.
    explicit Scenario (juce::String screenshotPathIn) : screenshotPath (std::move (screenshotPathIn))
    {
        addAndMakeVisible (holder);
        holder.addAndMakeVisible (view);
        setSize (900, 640);
        view.goToURL (Browser::getResourceProviderRoot());
    }

    void resized() override
    {
        holder.setBounds (getLocalBounds());
        view.setBounds (holder.getLocalBounds());
    }

    std::function<void (bool passed, juce::String why)> onFinished;
    std::function<void()> closeWindow;

private:
    using Browser = vellumet::WebBrowserComponent;

    // Every path is logged, so later steps can check what reached the provider. Matching ignores
    // the query, so "/js/fixture.js?v=2" is served the script while the log keeps the full path.
    // Unknown names return nullopt, which the fetch step expects to see as status 404.
    static std::optional<Browser::Resource> serve (const juce::String& path, juce::StringArray& log)
    {
        log.add (path);
        // Copies the text without its terminating zero byte.
        auto bytes = [] (const char* text)
        {
            std::vector<std::byte> data (std::strlen (text));
            std::memcpy (data.data(), text, data.size());
            return data;
        };

        const auto name = path.upToFirstOccurrenceOf ("?", false, false);
        if (name == "/" || name == "/index.html")
            return Browser::Resource { bytes (fixturePage), "text/html" };
        if (name == "/js/fixture.js")
            return Browser::Resource { bytes (fixtureScript), "text/javascript" };
        return std::nullopt;
    }

    // "pair" is given twice, and the hello step expects both values in one array: {"pair": [1,
    // "two"]}. This runs while view is being initialised. The lambdas capture only this, and the
    // members they touch, requested among them, are declared before view.
    Browser::Options options()
    {
        return Browser::Options {}
            .withBackend (Browser::Options::Backend::webview2)
            .withWinWebView2Options (Browser::Options::WinWebView2 {}.withBackgroundColour (juce::Colours::black))
            .withNativeIntegrationEnabled()
            .withInitialisationData ("inDaw", false)
            .withInitialisationData ("pair", 1)
            .withInitialisationData ("pair", "two")
            .withKeepPageLoadedWhenBrowserIsHidden()
            .withResourceProvider ([this] (const juce::String& p) { return serve (p, requested); })
            .withEventListener ("toPlugin", [this] (juce::var m) { onPageMessage (m); });
    }

    // The finished flag makes onFinished fire at most once, however many checks fail afterwards.
    void fail (const juce::String& why)
    {
        if (finished)
            return;
        finished = true;
        onFinished (false, why);
    }

    // Returns the condition so callers can chain checks with || and return on the first failure.
    bool expect (bool condition, const juce::String& what)
    {
        if (! condition)
            fail (what);
        return condition;
    }

    // The wave holds i / 2048 for i in 0..2047, so its last element is 2047/2048 ≈ 0.99951. The
    // page echoes the count and that element.
    void ping (int n)
    {
        auto* m = new juce::DynamicObject();
        m->setProperty ("t", "ping");
        m->setProperty ("n", n);
        juce::Array<juce::var> wave;
        for (int i = 0; i < 2048; ++i)
            wave.add (i / 2048.0);
        m->setProperty ("wave", wave);
        // Sent only while the browser is visible, which the hidden step relies on to drop ping 2.
        view.emitEventIfBrowserIsVisible ("fromPlugin", juce::var (m));
    }

    void command (const char* t)
    {
        auto* m = new juce::DynamicObject();
        m->setProperty ("t", t);
        view.emitEventIfBrowserIsVisible ("fromPlugin", juce::var (m));
    }

    // Each page message moves the scenario on; anything unexpected fails it.
    void onPageMessage (const juce::var& m)
    {
        if (finished)
            return;

        const auto t = m["t"].toString();
        const auto page = m["page"].toString();
        // The first message fixes the pageId. Any later message with another id means the page was
        // reloaded or replaced.
        if (pageId.isEmpty())
            pageId = page;

        if (! expect (page == pageId, "the page was reloaded or replaced (" + t + ")")
            || ! expect (t != "removedListenerCalled", "a removed page listener was called"))
            return;

        // Each branch accepts one message type in one step, checks it, then advances step before
        // sending the next request.
        if (step == Step::hello && t == "hello")
        {
            // The comparison is against exact JSON text, so it depends on the single-line spacing
            // toString produces.
            const auto init = juce::JSON::toString (m["init"], true);
            if (! expect (init == R"({"inDaw": [false], "pair": [1, "two"]})", "initialisation data: " + init)
                || ! expect (m["state"] == "visible", "page not visible at start"))
                return;
            step = Step::firstPong;
            ping (1);
        }
        else if (step == Step::firstPong && t == "pong")
        {
            if (! expect ((int) m["n"] == 1 && (int) m["count"] == 2048
                              && std::abs ((double) m["last"] - 2047 / 2048.0) < 1e-9,
                          "pong: " + juce::JSON::toString (m, true)))
                return;
            // An optional screenshot of the root window, waiting at most 20 s, taken once the page
            // has rendered and answered.
            if (screenshotPath.isNotEmpty())
            {
                juce::ChildProcess shot;
                if (shot.start (juce::StringArray { "import", "-window", "root", screenshotPath }))
                    shot.waitForProcessToFinish (20000);
            }
            step = Step::fetched;
            command ("fetch");
        }
        else if (step == Step::fetched && t == "fetched")
        {
            // Promise.all keeps order, so the unknown path's status comes first: [404, 200].
            if (! expect (juce::JSON::toString (m["statuses"], true) == "[404, 200]",
                          "fetch statuses " + juce::JSON::toString (m["statuses"], true))
                || ! expect (requested.contains ("/no/such/file.txt") && requested.contains ("/js/fixture.js?v=2"),
                             "provider paths: " + requested.joinIntoString (" ")))
                return;
            step = Step::stayed;
            command ("leave");
        }
        else if (step == Step::stayed && t == "stayed")
        {
            // A logged path containing "elsewhere" or "opened" would mean a refused navigation or
            // window request reached the provider.
            for (auto& p : requested)
                if (! expect (! p.contains ("elsewhere") && ! p.contains ("opened"), "navigation escaped: " + p))
                    return;
            // The process tree is recorded while the page is known to be working, so the app can
            // check after closing that every one of these is gone.
            helperTree = descendantsOf (getpid());
            if (! expect (helperTree.size() >= 2, "expected the helper and WebKit's processes"))
                return;
            step = Step::hidden;
            holder.setVisible (false); // a parent, not the view itself
        }
        else if (step == Step::hidden && t == "visibility")
        {
            // Hiding holder must reach the page as visibilityState "hidden", even though the
            // view's own visibility was never changed.
            if (! expect (m["state"] == "hidden", "page not hidden"))
                return;
            ping (2); // must be dropped: the view is not visible
            step = Step::shownAgain;
            holder.setVisible (true);
        }
        else if (step == Step::shownAgain && t == "visibility")
        {
            if (! expect (m["state"] == "visible", "page not visible again"))
                return;
            step = Step::pongAfterShow;
            ping (3);
        }
        else if (step == Step::pongAfterShow && t == "pong")
        {
            // Ping 2 was sent while hidden. If it had arrived, this pong would carry n == 2
            // instead of 3.
            if (! expect ((int) m["n"] == 3, "an event emitted while hidden arrived"))
                return;
            step = Step::closed;
            closeWindow(); // deletes us; the rest happens in the app
        }
        else
        {
            // Any message the current step doesn't expect fails the run, including a repeated
            // hello or pong.
            fail ("unexpected message in step " + juce::String ((int) step) + ": " + juce::JSON::toString (m, true));
        }
    }

    // The declaration order matches the order in which onPageMessage walks through the steps.
    // closed has no handler.
    enum class Step { hello, firstPong, fetched, stayed, hidden, shownAgain, pongAfterShow, closed };

    juce::String screenshotPath;
    juce::Component holder;
    juce::StringArray requested;
    Browser view { options() };
    Step step = Step::hello;
    juce::String pageId;
    bool finished = false;

public:
    // Public so the app can copy it in closeWindow before the scenario is deleted.
    std::set<pid_t> helperTree;
};

//==============================================================================
// A view whose helper is killed from outside: the component must survive,
// reap the helper and stay quiet.
class KilledHelper : public juce::Component, private juce::Timer
{
public:
    KilledHelper()
    {
        addAndMakeVisible (view);
        setSize (400, 300);
        view.goToURL (vellumet::WebBrowserComponent::getResourceProviderRoot());
        // Polls every 50 ms, first to find the helper and then to watch for its disappearance.
        startTimer (50);
    }

    void resized() override { view.setBounds (getLocalBounds()); }

    std::function<void (bool, juce::String)> onFinished;

private:
    void timerCallback() override
    {
        // First phase: look for a descendant whose executable is named vellumet-webview and kill
        // it. Until the helper has started, nothing matches and the next tick retries.
        if (helper == 0)
        {
            for (auto pid : descendantsOf (getpid()))
                if (juce::File ("/proc/" + juce::String (pid) + "/exe").getLinkedTarget().getFileName() == "vellumet-webview")
                    helper = pid;
            if (helper != 0)
                kill (helper, SIGKILL);
            return;
        }

        // Once the component has reaped it, /proc no longer lists it.
        if (! processExists (helper))
        {
            // The timer is stopped first, so the verdict is reported only once.
            stopTimer();
            view.emitEventIfBrowserIsVisible ("fromPlugin", "after death"); // must be harmless
            onFinished (true, {});
        }
    }

    // Native integration only, with no resource provider and no listeners. The test watches the
    // helper process, not the page.
    vellumet::WebBrowserComponent view { vellumet::WebBrowserComponent::Options {}.withNativeIntegrationEnabled() };
    pid_t helper = 0;
};

//==============================================================================
class TestWindow : public juce::DocumentWindow
{
public:
    // The window owns content. Showing it at once puts the view on screen, which the offscreen
    // check shows is needed before any process starts.
    TestWindow (const juce::String& name, juce::Component* content)
        : juce::DocumentWindow (name, juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (false);
        setContentOwned (content, true);
        setTopLeftPosition (0, 0);
        setVisible (true);
    }
};

// Runs the offscreen check, then Scenario, then KilledHelper, one after another. A 60 s timer
// bounds the whole run, and finish passes through finishRun, so only the first verdict counts.
class WebViewTestApp : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "VellumetWebViewTest"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        auto args = juce::StringArray::fromTokens (commandLine, true);
        // The value is the token after "--screenshot". If the flag is last, JUCE's StringArray
        // indexing yields an empty string, and no screenshot is taken.
        screenshot = args.indexOf ("--screenshot") >= 0 ? args[args.indexOf ("--screenshot") + 1] : juce::String();
        startTimer (60000); // a bound on the whole run, not a measurement

        // An editor built but never put on screen (as a plug-in's build step
        // does) must start nothing, however long the message loop runs.
        offscreenParent = std::make_unique<juce::Component>();
        offscreen = std::make_unique<vellumet::WebBrowserComponent> (
            vellumet::WebBrowserComponent::Options {}.withNativeIntegrationEnabled());
        offscreenParent->setSize (400, 300);
        offscreenParent->addAndMakeVisible (*offscreen);
        offscreen->setBounds (offscreenParent->getLocalBounds());
        offscreen->goToURL (vellumet::WebBrowserComponent::getResourceProviderRoot());
        // Sent to a view that was never shown, so it has to be dropped without starting anything.
        offscreen->emitEventIfBrowserIsVisible ("fromPlugin", "dropped");
        juce::Timer::callAfterDelay (300, [this]
        {
            // Any descendant at all fails the check, not only the helper.
            if (! descendantsOf (getpid()).empty())
                return finish (false, "a view that was never on screen started a process");
            // Destroyed before the main scenario, so this view cannot add to the process tree
            // recorded later.
            offscreen.reset();
            offscreenParent.reset();
            startMainScenario();
        });
    }

    void startMainScenario()
    {
        // Ownership passes to the window through setContentOwned, and resetting window deletes the
        // scenario.
        auto* scenario = new Scenario (screenshot);
        scenario->onFinished = [this] (bool ok, juce::String why) { finish (ok, why); };
        scenario->closeWindow = [this, scenario]
        {
            // The tree is copied because the deferred call runs after window.reset() has destroyed
            // the scenario.
            auto tree = scenario->helperTree;
            // Deferred, so onPageMessage returns before its own component and window are deleted.
            juce::MessageManager::callAsync ([this, tree]
            {
                window.reset();
                // No wait follows the reset, so every recorded process must already be gone once
                // window.reset() returns.
                for (auto pid : tree)
                    if (processExists (pid))
                        return finish (false, "process " + juce::String (pid) + " outlived its view");
                startKillScenario();
            });
        };
        window = std::make_unique<TestWindow> ("web view", scenario);
    }

    void startKillScenario()
    {
        auto* killed = new KilledHelper();
        killed->onFinished = [this] (bool ok, juce::String why) { finish (ok, why); };
        // Replaces the already-empty window pointer. The new window owns the KilledHelper.
        window = std::make_unique<TestWindow> ("killed helper", killed);
    }

    void finish (bool ok, const juce::String& why) { vellumet::testing::finishRun (finished, ok, why); }

    void timerCallback() override
    {
        stopTimer();
        // If no phase reaches a verdict within 60 s, the run ends as a failure.
        finish (false, "timed out");
    }

    void shutdown() override
    {
        // The window goes first, then the offscreen view and its parent, which are still alive
        // only if the run ended during the offscreen phase.
        window.reset();
        offscreen.reset();
        offscreenParent.reset();
    }
    void systemRequestedQuit() override { quit(); }

private:
    juce::String screenshot;
    std::unique_ptr<juce::Component> offscreenParent;
    std::unique_ptr<vellumet::WebBrowserComponent> offscreen;
    std::unique_ptr<TestWindow> window;
    bool finished = false;
};
} // namespace

START_JUCE_APPLICATION (WebViewTestApp)
