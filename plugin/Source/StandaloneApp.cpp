// The stand-alone app: the framework's plug-in window (audio and MIDI
// settings under Options), plus a plain word when no audio device could be
// opened, so that a machine without sound still starts cleanly and says why
// it is silent.

#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>
#include <dlfcn.h>

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP

namespace
{
// Probing for a JACK server that isn't running makes the JACK library print
// several lines on stderr each time; our own message says what matters. The
// framework opens the same library later and gets this very instance.
void quietenJack()
{
    if (auto* jack = dlopen ("libjack.so.0", RTLD_LAZY | RTLD_LOCAL))
    {
        using Report = void (*) (const char*);
        using SetReport = void (*) (Report);
        const Report silent = [] (const char*) {};
        for (auto* name : { "jack_set_error_function", "jack_set_info_function" })
            if (auto set = reinterpret_cast<SetReport> (dlsym (jack, name)))
                set (silent);
    }
}

class VellumetStandaloneApp : public juce::JUCEApplication
{
public:
    VellumetStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        quietenJack();
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(), juce::Colour (0xff17120d), appProperties.getUserSettings(), false);
        mainWindow->setVisible (true);

        if (mainWindow->getDeviceManager().getCurrentAudioDevice() == nullptr)
        {
            const juce::String text = "No audio output device could be opened, so " + getApplicationName()
                                    + " is silent. Choose a device under Options > Audio/MIDI Settings.";
            std::fprintf (stderr, "%s\n", text.toRawUTF8());
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "No audio device", text);
        }
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // An open dialog is closed first, then we ask again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] { if (auto* app = JUCEApplicationBase::getInstance()) app->systemRequestedQuit(); });
        else
            quit();
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new VellumetStandaloneApp(); }

#endif
