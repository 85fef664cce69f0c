/*
 * Builds the editor around one web view. viewOptions sets up the WebView2 backend with a profile
 * in the temp folder, the page background, start-up data (in a host or not, and the version), the
 * embedded-file provider, and the "toPlugin" listener that feeds the bridge. The constructor links
 * the bridge to the processor and to the view's emit, points the view at the resource root, and
 * starts the timer that drives the bridge. The destructor stops that timer.
 */
#include "editor/PluginEditor.h"

#include "editor/PageResources.h"

using namespace vellumet;

namespace
{
// The page's own background, so that nothing else shows while it loads.
const juce::Colour pageBackground { 0xff17120d };

WebBrowserComponent::Options viewOptions (VellumetProcessor& p, PageBridge& bridge)
{
    // Every wrapper but the standalone one counts as running in a host.
    const bool inDaw = p.wrapperType != juce::AudioProcessor::wrapperType_Standalone;

    return WebBrowserComponent::Options {}
        .withBackend (WebBrowserComponent::Options::Backend::webview2)
        .withWinWebView2Options (WebBrowserComponent::Options::WinWebView2 {}
                                     .withUserDataFolder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                              .getChildFile ("Vellumet.webview"))
                                     .withBackgroundColour (pageBackground))
        .withNativeIntegrationEnabled()
        .withInitialisationData ("inDaw", inDaw)
        .withInitialisationData ("version", juce::String (VELLUMET_VERSION))
        .withKeepPageLoadedWhenBrowserIsHidden()
        .withResourceProvider ([] (const juce::String& path) { return findPageResource (path); })
        .withEventListener ("toPlugin", [&bridge] (juce::var message) { bridge.handlePageMessage (message); });
}
} // namespace

VellumetEditor::VellumetEditor (VellumetProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p),
      link (processorRef),
      bridge (link, [this] (const juce::var& m) { return webView.emitEventIfBrowserIsVisible ("fromPlugin", m); }),
      webView (viewOptions (processorRef, bridge))
{
    setOpaque (true);
    addAndMakeVisible (webView);
    // Requests under this root are answered by findPageResource.
    webView.goToURL (WebBrowserComponent::getResourceProviderRoot());

    setResizable (true, true);
    setResizeLimits (900, 640, 2800, 1900);
    setSize (1280, 700);
    // About 30 ticks a second, so kHeartbeatTicks of 30 is roughly one heartbeat per second (30 x
    // 33 ms = 990 ms).
    startTimer (33);
}

VellumetEditor::~VellumetEditor()
{
    // Stopped before the members are destroyed, so no tick reaches a bridge or view already being
    // torn down.
    stopTimer();
}

void VellumetEditor::paint (juce::Graphics& g)
{
    g.fillAll (pageBackground);
}

void VellumetEditor::resized()
{
    webView.setBounds (getLocalBounds());
}

void VellumetEditor::timerCallback()
{
    bridge.timerCallback();
}
