// The real editor end to end on an X display (run it under Xvfb with
// run_under_xvfb.sh): a VellumetProcessor playing blocks on a thread of its
// own, its editor in a window, the page in the web-view helper. Mouse input
// comes from xdotool, screenshots from ImageMagick's import. Prints "PASS"
// and exits 0, or prints the first failure and exits 1.
//
// In order: an editor not yet on screen starts nothing; on screen, the
// page's start-up messages and "ready" arrive and the host's state shows on
// the page; ticks flow; a host change reaches the page; a click on a key
// plays its note in the engine; a drag on the stage moves an instrument's
// host parameters; screenshots at 1280x700 and at the minimum size; closing
// leaves no process and reopening gives a fresh page with the current state;
// last, an editor made as the stand-alone app makes it plays from the
// computer keyboard.
//
//   --screenshots DIR   where the 1280x700 and minimum-size pictures go
//   --measure           instead of the checks: report the editor's cost with
//                       the page visible and silent, visible while the demo
//                       groove plays, and hidden
//   --cycles N          instead of the checks: close and reopen the editor N
//                       times while audio runs; every close must leave no
//                       process behind and this process's resident memory
//                       must end within a few MiB of where it stood after the
//                       first few cycles

#include "ProcessTree.h"
#include "TestRun.h"
#include "editor/PluginEditor.h"
#include "PluginProcessor.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace vellumet;

namespace
{
using vellumet::testing::descendantsOf;

// User plus system time of a process (or thread) in clock ticks.
long cpuTicks (const std::string& statPath)
{
    std::ifstream f (statPath);
    std::string text ((std::istreambuf_iterator<char> (f)), {});
    auto close = text.rfind (')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest (text.substr (close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
    {
        if (i == 14) utime = std::stol (field);
        if (i == 15) stime = std::stol (field);
    }
    return utime + stime;
}

long pssKiB (pid_t pid)
{
    std::ifstream f ("/proc/" + std::to_string (pid) + "/smaps_rollup");
    std::string name;
    long value = 0;
    while (f >> name)
    {
        if (name == "Pss:")
        {
            f >> value;
            return value;
        }
        f.ignore (1 << 20, '\n');
    }
    return 0;
}

bool run (const juce::StringArray& command, juce::String* output = nullptr)
{
    juce::ChildProcess p;
    if (! p.start (command))
        return false;
    auto text = p.readAllProcessOutput();
    if (output != nullptr)
        *output = text;
    return p.waitForProcessToFinish (20000) && p.getExitCode() == 0;
}

float hostValue (VellumetProcessor& p, int index)
{
    return p.params[(size_t) index]->convertFrom0to1 (p.params[(size_t) index]->getValue());
}

void setHostValue (VellumetProcessor& p, int index, float v)
{
    p.params[(size_t) index]->setValueNotifyingHost (p.params[(size_t) index]->convertTo0to1 (v));
}

// Reads the page's Volume slider, the value the page shows for `vol`.
const char* const volumeOnPage = R"JS((() => {
  for (const l of document.querySelectorAll('#gOut label'))
    if (l.firstChild.textContent === 'Volume') return Number(l.querySelector('input').value);
  return null; })())JS";

//==============================================================================
// Plays blocks at about real-time pace, as a host's audio thread does:
// silent ones, or the demo groove over and over once asked to.
class AudioThread
{
public:
    explicit AudioThread (VellumetProcessor& p) : processor (p)
    {
        thread = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            auto next = std::chrono::steady_clock::now();
            int event = 0;
            double at = 0;  // seconds into the groove
            while (! stop.load())
            {
                buffer.clear();
                midi.clear();
                if (playing.load() && groove.getNumEvents() > 0)
                {
                    const double end = at + (double) blockSize / sampleRate;
                    for (; event < groove.getNumEvents() && groove.getEventTime (event) < end; ++event)
                    {
                        const auto& m = groove.getEventPointer (event)->message;
                        const int pos = juce::jlimit (0, blockSize - 1, (int) ((m.getTimeStamp() - at) * sampleRate));
                        midi.addEvent (m, pos);
                    }
                    at = end;
                    if (event >= groove.getNumEvents())
                        event = 0, at = 0;
                }
                processor.processBlock (buffer, midi);
                next += std::chrono::microseconds (1000000LL * blockSize / sampleRate);
                std::this_thread::sleep_until (next);
            }
        });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    // The demo groove, all tracks merged, in seconds. Message thread, before play().
    bool loadGroove (const juce::File& file)
    {
        juce::FileInputStream in (file);
        juce::MidiFile midiFile;
        if (! in.openedOk() || ! midiFile.readFrom (in))
            return false;
        midiFile.convertTimestampTicksToSeconds();
        for (int t = 0; t < midiFile.getNumTracks(); ++t)
            groove.addSequence (*midiFile.getTrack (t), 0.0);
        groove.updateMatchedPairs();
        return groove.getNumEvents() > 0;
    }

    void play (bool on) { playing = on; }

    static constexpr int blockSize = 512;
    static constexpr int sampleRate = 44100;

private:
    VellumetProcessor& processor;
    juce::MidiMessageSequence groove;
    std::atomic<bool> playing { false };
    std::atomic<bool> stop { false };
    std::thread thread;
};

//==============================================================================
class EndToEnd : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "VellumetEditorTest"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        auto args = juce::StringArray::fromTokens (commandLine, true);
        if (auto i = args.indexOf ("--screenshots"); i >= 0)
            screenshots = juce::File (args[i + 1]);
        measuring = args.contains ("--measure");
        if (auto i = args.indexOf ("--cycles"); i >= 0)
            cyclesWanted = args[i + 1].getIntValue();
        // A bound on the whole run.
        startTimer (cyclesWanted > 0 ? 60000 + cyclesWanted * 5000 : measuring ? 150000 : 90000);

        processor = std::make_unique<VellumetProcessor> (&VellumetEditor::make);
        // Set before the page opens: the page must show these, except the two
        // its own start-up pins (tune 0, choke 1).
        setHostValue (*processor, pVol, 0.42f);
        setHostValue (*processor, pTune, 3.0f);
        setHostValue (*processor, pChoke, 0.0f);
        processor->setRateAndBufferSizeDetails (AudioThread::sampleRate, AudioThread::blockSize);
        processor->prepareToPlay (AudioThread::sampleRate, AudioThread::blockSize);
        audio = std::make_unique<AudioThread> (*processor);

        if (! expect (processor->hasEditor(), "hasEditor is false"))
            return;

        // Built but not yet on screen, as a host or the LV2 build step may:
        // nothing may start.
        editor.reset (processor->createEditorIfNeeded());
        if (! expect (dynamic_cast<VellumetEditor*> (editor.get()) != nullptr, "createEditor made no VellumetEditor")
            || ! expect (editor->getWidth() == 1280 && editor->getHeight() == 700, "initial size"))
            return;

        juce::Timer::callAfterDelay (300, [this]
        {
            if (! expect (descendantsOf (getpid()).empty(), "an editor not on screen started a process"))
                return;
            showEditor();
            waitForFirstPage();
        });
    }

    void shutdown() override
    {
        editor.reset();
        audio.reset();
        processor.reset();
    }

    void systemRequestedQuit() override { quit(); }

private:
    using Check = std::function<bool()>;
    using Then = std::function<void()>;

    //==========================================================================
    void showEditor()
    {
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    void closeEditor()
    {
        editor.reset(); // the processor hears of it through editorBeingDeleted
    }

    WebBrowserComponent* view()
    {
        if (editor != nullptr)
            for (auto* c : editor->getChildren())
                if (auto* w = dynamic_cast<WebBrowserComponent*> (c))
                    return w;
        return nullptr;
    }

    void fail (const juce::String& why) { finish (false, why); }

    bool expect (bool ok, const juce::String& what)
    {
        if (! ok)
            fail (what);
        return ok;
    }

    // Polls a condition on the message thread until it holds or time runs out.
    void eventually (const juce::String& what, Check check, int timeoutMs, Then then)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [this, what, check, deadline, then, poll]
        {
            if (finished)
                return;
            if (check())
                return then();
            if (juce::Time::getMillisecondCounter() > deadline)
                return fail ("timed out waiting: " + what);
            juce::Timer::callAfterDelay (50, [poll] { (*poll)(); });
        };
        (*poll)();
    }

    // Evaluates a script in the page until its value passes `check`.
    void pageEventually (const juce::String& what, const juce::String& script,
                         std::function<bool (const juce::var&)> check, int timeoutMs,
                         std::function<void (const juce::var&)> then)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [this, what, script, check, deadline, then, poll]
        {
            if (finished)
                return;
            auto* v = view();
            auto retry = [this, what, deadline, poll] (const juce::String& last)
            {
                if (juce::Time::getMillisecondCounter() > deadline)
                    return fail ("timed out waiting: " + what + " (last: " + last + ")");
                juce::Timer::callAfterDelay (100, [poll] { (*poll)(); });
            };
            if (v == nullptr)
                return retry ("no view");
            v->evaluateJavascript (script, [this, check, then, retry] (WebBrowserComponent::EvaluationResult r)
            {
                if (finished)
                    return;
                if (auto* value = r.getResult(); value != nullptr && check (*value))
                    return then (*value);
                retry (r.getError() != nullptr ? r.getError()->message : juce::JSON::toString (*r.getResult(), true));
            });
        };
        (*poll)();
    }

    //==========================================================================
    void waitForFirstPage()
    {
        // The page's start-up "set" messages pin tune and choke, then its
        // "ready" brings the state, which shows the host's volume.
        eventually ("the page's start-up messages", [this]
        {
            return hostValue (*processor, pTune) == 0.0f && hostValue (*processor, pChoke) == 1.0f;
        }, 20000, [this]
        {
            pageEventually ("the host's volume on the page", volumeOnPage,
                            [] (const juce::var& v) { return std::abs ((double) v - 0.42) < 0.003; }, 10000,
                            [this] (const juce::var&)
                            {
                                if (cyclesWanted > 0)
                                    cycle (1);
                                else
                                    measuring ? measure() : checkTicks();
                            });
        });
    }

    void checkTicks()
    {
        const juce::String script = R"JS((() => {
          if (window.__ticks === undefined) {
            window.__ticks = 0;
            window.__JUCE__.backend.addEventListener('fromPlugin', (m) => { if (m.t === 'tick') window.__ticks++; });
          }
          const w = VellumetAudio.wave();
          return [window.__ticks, VellumetAudio.rate(), w ? w.length : 0, window.__JUCE__.initialisationData.inDaw,
                  document.getElementById('ver').textContent]; })())JS";

        pageEventually ("ticks", script, [] (const juce::var& v)
        {
            return (int) v[0] >= 10 && (double) v[1] == AudioThread::sampleRate && (int) v[2] == 2048;
        }, 10000, [this] (const juce::var& v)
        {
            if (! expect (juce::JSON::toString (v[3], true) == "[true]", "inDaw: " + juce::JSON::toString (v[3], true)))
                return;
            // The footer shows the version the plug-in was built as.
            if (! expect (v[4].toString() == VELLUMET_VERSION, "version line: " + v[4].toString()))
                return;
            hostMovesVolume();
        });
    }

    void hostMovesVolume()
    {
        setHostValue (*processor, pVol, 0.6f);
        pageEventually ("the host's new volume on the page", volumeOnPage,
                        [] (const juce::var& v) { return std::abs ((double) v - 0.6) < 0.003; }, 5000,
                        [this] (const juce::var&) { clickKey(); });
    }

    void clickKey()
    {
        const juce::String script = R"JS((() => {
          const k = document.querySelector('#keys [data-n="60"]').getBoundingClientRect();
          const x = Math.round(k.left + k.width / 2), y = Math.round(k.top + k.height * 0.85);
          const hit = document.elementFromPoint(x, y).closest('[data-n]');
          return [x, y, hit ? Number(hit.dataset.n) : -1]; })())JS";

        pageEventually ("the key's place", script, [] (const juce::var& v) { return (int) v[2] == 60; }, 5000,
                        [this] (const juce::var& v)
        {
            if (! expect ((int) processor->viz[2].load() == -1, "a note was played before the click"))
                return;
            if (! expect (run ({ "xdotool", "mousemove", v[0].toString(), v[1].toString(), "click", "1" }), "xdotool click"))
                return;
            eventually ("the clicked key's note in the engine", [this] { return processor->viz[2].load() == 60.0f; },
                        5000, [this] { dragOnStage(); });
        });
    }

    void dragOnStage()
    {
        // The barrel drum (index 3), where the page draws it for the host's
        // pan and tuning; the same sums as the page's stage.
        const auto pan = hostValue (*processor, pDpan0 + 3);
        const auto tune = hostValue (*processor, pDtune0 + 3);
        const juce::String script = "((pan, tune) => {"
          "const r = document.getElementById('kitPic').getBoundingClientRect();"
          "const W = r.width, H = r.height, k = 0.3 * H / 13, rr = 4 * k;"
          "const hh = rr * 0.45 + rr * 1.15 / 2 + 6, mx = W / 2 - (rr + 6), my = H / 2 - hh;"
          "return [Math.round(r.left + W / 2 + pan * mx), Math.round(r.top + H / 2 - tune / 12 * my), mx, my];"
          "})(" + juce::String (pan) + ", " + juce::String (tune) + ")";

        pageEventually ("the stage's geometry", script, [] (const juce::var& v) { return v.size() == 4; }, 5000,
                        [this, pan] (const juce::var& v)
        {
            const int x = v[0], y = v[1];
            const double mx = v[2], my = v[3];
            const juce::StringArray drag { "xdotool", "mousemove", juce::String (x), juce::String (y), "mousedown", "1",
                                           "sleep", "0.1", "mousemove", juce::String (x + 10), juce::String (y - 5),
                                           "sleep", "0.1", "mousemove", juce::String (x + 60), juce::String (y - 30),
                                           "sleep", "0.2", "mouseup", "1" };
            if (! expect (run (drag), "xdotool drag"))
                return;

            const auto wantPan = pan + 60.0 / mx, wantTune = 30.0 / my * 12.0;
            // The press hits the drum too (its lowest note, F3), and the drag
            // moves it.
            eventually ("the barrel drum played and moved", [this, wantPan, wantTune]
            {
                return processor->viz[2].load() == 53.0f
                    && std::abs (hostValue (*processor, pDpan0 + 3) - wantPan) < 0.02
                    && std::abs (hostValue (*processor, pDtune0 + 3) - wantTune) < 0.3;
            }, 5000, [this]
            {
                // The pointer goes where it raises no tooltip over the picture.
                run ({ "xdotool", "mousemove", "1279", "699" });
                juce::Timer::callAfterDelay (600, [this] { screenshot ("editor-1280x700.png", 1280, 700, [this] { minimumSize(); }); });
            });
        });
    }

    void screenshot (const juce::String& name, int w, int h, Then then)
    {
        if (screenshots == juce::File())
            return then();
        screenshots.createDirectory();
        const auto file = screenshots.getChildFile (name).getFullPathName();
        const auto area = juce::String (w) + "x" + juce::String (h) + "+0+0";
        juce::String colours;
        if (! expect (run ({ "import", "-window", "root", "-crop", area, "+repage", file }), "import " + name)
            || ! expect (run ({ "identify", "-format", "%w %h %k", file }, &colours), "identify " + name))
            return;
        // A page that failed to draw would be one flat colour.
        auto parts = juce::StringArray::fromTokens (colours, false);
        if (! expect (parts[0].getIntValue() == w && parts[1].getIntValue() == h && parts[2].getIntValue() > 200,
                      name + " looks empty: " + colours))
            return;
        then();
    }

    void minimumSize()
    {
        auto* limits = editor->getConstrainer();
        if (! expect (limits != nullptr && limits->getMinimumWidth() == 900 && limits->getMinimumHeight() == 640
                          && limits->getMaximumWidth() == 2800 && limits->getMaximumHeight() == 1900,
                      "resize limits"))
            return;
        editor->setSize (900, 640);
        pageEventually ("the page at the minimum size", "[window.innerWidth, window.innerHeight]",
                        [] (const juce::var& v) { return (int) v[0] == 900 && (int) v[1] == 640; }, 5000,
                        [this] (const juce::var&)
        {
            juce::Timer::callAfterDelay (500, [this] { screenshot ("editor-900x640.png", 900, 640, [this] { reopen(); }); });
        });
    }

    void reopen()
    {
        view()->evaluateJavascript ("window.__firstPage = true");
        const auto helpers = descendantsOf (getpid());
        if (! expect (helpers.size() >= 2, "expected the helper and WebKit's processes"))
            return;

        closeEditor();
        eventually ("the helper and WebKit gone after closing", [] { return descendantsOf (getpid()).empty(); }, 5000, [this]
        {
            setHostValue (*processor, pVol, 0.3f); // moved while no editor was open
            editor.reset (processor->createEditorIfNeeded());
            showEditor();
            pageEventually ("a fresh page with the current state",
                            juce::String ("[typeof window.__firstPage, ") + volumeOnPage + "]",
                            [] (const juce::var& v) { return v[0] == "undefined" && std::abs ((double) v[1] - 0.3) < 0.003; },
                            20000, [this] (const juce::var&)
            {
                closeEditor();
                eventually ("no process left after the last close", [] { return descendantsOf (getpid()).empty(); }, 5000,
                            [this] { standAlone(); });
            });
        });
    }

    // The same editor as the stand-alone app makes it: the page is told it
    // is not in a host, and the computer keyboard plays.
    void standAlone()
    {
        editor.reset();
        audio.reset();
        processor.reset();

        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<VellumetProcessor> (&VellumetEditor::make);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor->setRateAndBufferSizeDetails (AudioThread::sampleRate, AudioThread::blockSize);
        processor->prepareToPlay (AudioThread::sampleRate, AudioThread::blockSize);
        audio = std::make_unique<AudioThread> (*processor);

        editor.reset (processor->createEditorIfNeeded());
        showEditor();
        pageEventually ("the stand-alone page", "window.__JUCE__.initialisationData.inDaw",
                        [] (const juce::var& v) { return v.isArray(); }, 20000, [this] (const juce::var& v)
        {
            if (! expect (juce::JSON::toString (v, true) == "[false]", "inDaw in the stand-alone: " + juce::JSON::toString (v, true)))
                return;
            // A click on the title gives the page the keyboard (the window
            // must be free to hand it over); A is the lowest key of the
            // computer keyboard's octave, C3.
            if (! expect (run ({ "xdotool", "mousemove", "60", "30", "click", "1" }), "xdotool click"))
                return;
            pageEventually ("the page to have the keyboard", "document.hasFocus()",
                            [] (const juce::var& v) { return (bool) v; }, 5000, [this] (const juce::var&)
            {
                if (! expect (run ({ "xdotool", "key", "a" }), "xdotool key"))
                    return;
                eventually ("the computer key's note in the engine", [this] { return processor->viz[2].load() == 48.0f; }, 5000, [this]
                {
                    closeEditor();
                    eventually ("no process left", [] { return descendantsOf (getpid()).empty(); }, 5000,
                                [this] { finish (true, {}); });
                });
            });
        });
    }

    //==========================================================================
    // Closes the open editor, then opens the next one until `cyclesWanted`
    // have come and gone. A leak of a few KiB per editor shows over a
    // hundred of them; the first cycles warm the allocator and the caches.
    void cycle (int done)
    {
        static constexpr int warmUp = 5;
        static constexpr long allowedGrowthKiB = 6 * 1024;

        closeEditor();
        eventually ("no process left after close " + juce::String (done), [] { return descendantsOf (getpid()).empty(); }, 5000, [this, done]
        {
            if (done == warmUp)
                baselineKiB = residentKiB();

            if (done >= cyclesWanted)
            {
                const long grown = residentKiB() - baselineKiB;
                std::printf ("%d editors opened and closed; resident memory grew by %ld KiB after the first %d\n",
                             done, grown, warmUp);
                std::fflush (stdout);
                if (expect (done < warmUp || grown <= allowedGrowthKiB, "resident memory grew by " + juce::String (grown) + " KiB"))
                    finish (true, {});
                return;
            }

            editor.reset (processor->createEditorIfNeeded());
            showEditor();
            pageEventually ("page " + juce::String (done + 1) + " with the host's state", volumeOnPage,
                            [] (const juce::var& v) { return std::abs ((double) v - 0.42) < 0.003; }, 20000,
                            [this, done] (const juce::var&) { cycle (done + 1); });
        });
    }

    static long residentKiB()
    {
        long pages = 0, resident = 0;
        if (auto* f = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose (f);
        }
        return resident * (sysconf (_SC_PAGESIZE) / 1024);
    }

    //==========================================================================
    // The editor's cost: the helper's processes (proportional memory, CPU)
    // and this process's message thread, with the page visible and silent,
    // visible while the demo groove plays, then hidden and silent.
    void measure()
    {
        if (! expect (audio->loadGroove (juce::File (VELLUMET_DEMO_MID)), "the demo groove did not load"))
            return;
        juce::Timer::callAfterDelay (3000, [this]
        {
            sample ("visible", [this]
            {
                audio->play (true);
                juce::Timer::callAfterDelay (2000, [this]
                {
                    sample ("visible, groove playing", [this]
                    {
                        audio->play (false);
                        editor->setVisible (false);
                        juce::Timer::callAfterDelay (2000, [this] { sample ("hidden", [this] { closeEditor(); finish (true, {}); }); });
                    });
                });
            });
        });
    }

    void sample (const juce::String& label, Then then)
    {
        auto startHelpers = helperTicks();
        auto startMain = cpuTicks ("/proc/self/task/" + std::to_string (getpid()) + "/stat");
        const int seconds = 10;
        juce::Timer::callAfterDelay (seconds * 1000, [label, then, startHelpers, startMain]
        {
            const double hz = (double) sysconf (_SC_CLK_TCK);
            const auto helpers = (double) (helperTicks() - startHelpers) / hz / seconds * 100.0;
            const auto main = (double) (cpuTicks ("/proc/self/task/" + std::to_string (getpid()) + "/stat") - startMain) / hz / seconds * 100.0;
            long pss = 0;
            for (auto pid : descendantsOf (getpid()))
                pss += pssKiB (pid);
            std::printf ("%s: helper processes %zu, memory (PSS) %.1f MB, CPU helpers %.1f%%, message thread %.1f%%, own PSS %.1f MB\n",
                         label.toRawUTF8(), descendantsOf (getpid()).size(), pss / 1024.0, helpers, main, pssKiB (getpid()) / 1024.0);
            std::fflush (stdout);
            then();
        });
    }

    static long helperTicks()
    {
        long t = 0;
        for (auto pid : descendantsOf (getpid()))
            t += cpuTicks ("/proc/" + std::to_string (pid) + "/stat");
        return t;
    }

    //==========================================================================
    void finish (bool ok, const juce::String& why) { vellumet::testing::finishRun (finished, ok, why); }

    void timerCallback() override
    {
        stopTimer();
        fail ("the whole run timed out");
    }

    juce::File screenshots;
    bool measuring = false;
    int cyclesWanted = 0;
    long baselineKiB = 0;
    bool finished = false;
    std::unique_ptr<VellumetProcessor> processor;
    std::unique_ptr<AudioThread> audio;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

START_JUCE_APPLICATION (EndToEnd)
