#pragma once

#include "PluginProcessor.h"
#include "editor/PageBridge.h"
#include "editor/ProcessorLink.h"
#include "WebBrowserComponent.h"

// The editor window: one web view showing the page, served from the files
// built into the plug-in. The conversation with the page is PageBridge's
// (which keeps whether the page is ready and the last state counter seen);
// this class connects it to the processor, the view and the timer.
//
// Nothing here touches the display: the view starts its page only once it is
// really on screen, so hosts (and the LV2 build step) may build an editor
// that is never shown.
class VellumetEditor : public juce::AudioProcessorEditor,
                       private juce::Timer
{
public:
    explicit VellumetEditor (VellumetProcessor&);
    ~VellumetEditor() override;

    // The processor's editor maker (see VellumetProcessor::EditorMaker).
    static juce::AudioProcessorEditor* make (VellumetProcessor& p) { return new VellumetEditor (p); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    VellumetProcessor& processorRef;
    vellumet::ProcessorLink link;
    // Declared before the view, which calls into it until the view is gone.
    vellumet::PageBridge bridge;
    vellumet::WebBrowserComponent webView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellumetEditor)
};
