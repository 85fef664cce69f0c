#pragma once

// One running web-view helper process and the thread that talks to it.
//
// Created and destroyed on the message thread. The I/O thread blocks in
// poll() on the link and a wake-up descriptor; every frame the helper sends
// is handed to the message thread, and nothing the message thread sends ever
// waits for the helper.

#include "WebViewProtocol.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace vellumet::webview
{
class HelperLink
{
public:
    struct Handlers
    {
        std::function<void (Frame&&)> onFrame; // message thread
        std::function<void()> onClosed;        // message thread, once, if the helper goes away by itself
    };

    // Best-effort frames are refused while this much is still waiting to be
    // written, so a stalled page costs bounded memory.
    static constexpr std::size_t backlogLimit = 4u << 20;

    enum class Delivery
    {
        always,
        bestEffort
    };

    // Spawns the helper (fork+exec, never a bare fork inside a host). Returns
    // nothing if it can't be started.
    static std::unique_ptr<HelperLink> start (const juce::File& executable, Handlers handlers);

    // Asks the helper to quit, waits a little, then insists, and reaps it.
    ~HelperLink();

    // Queues a frame for the I/O thread; returns false if it was dropped.
    bool send (FrameType type, std::string body, Delivery delivery = Delivery::always);

    pid_t processId() const noexcept { return pid; }

    // The helper is looked up beside the binary this code is linked into: the
    // plug-in's shared object in a bundle, or the executable itself.
    static juce::File locateHelper();

private:
    struct Mailbox;

    HelperLink (pid_t pid, int linkFd, int wakeFd, std::shared_ptr<Mailbox> mailbox);
    void run();
    bool writePending();
    void wake();
    void reap();

    const pid_t pid;
    const int linkFd;
    const int wakeFd;
    std::shared_ptr<Mailbox> mailbox;

    std::mutex outLock;
    std::deque<std::string> outbox;
    std::size_t queuedBytes = 0;
    std::string writing;   // I/O thread only: the frame being written
    std::size_t written = 0;
    bool stopping = false; // under outLock

    std::thread thread;
};
} // namespace vellumet::webview
