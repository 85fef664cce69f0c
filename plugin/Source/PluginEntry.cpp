// The plug-in's entry: every format's wrapper, and the stand-alone app, make
// the processor here, together with the maker of its editor.

#include "PluginProcessor.h"
#include "editor/PluginEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VellumetProcessor (&VellumetEditor::make);
}
