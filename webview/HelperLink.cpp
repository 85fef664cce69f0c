#include "HelperLink.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vellumet::webview
{
// Frames travel from the I/O thread to the message thread through this box.
// Pending message-thread calls hold it weakly, so a call that arrives after
// the link is gone finds nothing and does nothing.
struct HelperLink::Mailbox
{
    std::mutex lock;
    std::vector<Frame> frames;
    bool posted = false;
    bool closed = false;
    bool active = true; // message thread only
    Handlers handlers;

    static void post (const std::shared_ptr<Mailbox>& box)
    {
        juce::MessageManager::callAsync ([weak = std::weak_ptr<Mailbox> (box)]
        {
            if (auto self = weak.lock())
                self->deliver();
        });
    }

    void deliver()
    {
        std::vector<Frame> ready;
        bool closedNow = false;
        {
            std::lock_guard<std::mutex> g (lock);
            ready.swap (frames);
            posted = false;
            closedNow = closed;
        }

        // A handler may destroy the link (and its owner); stop as soon as it has.
        for (auto& f : ready)
        {
            if (! active)
                return;
            handlers.onFrame (std::move (f));
        }

        if (closedNow && active)
        {
            active = false;
            handlers.onClosed();
        }
    }
};

namespace
{
// Moves a descriptor above the fixed numbers the child uses, so that the
// spawn's dup2 always makes a real copy without close-on-exec.
int lift (int fd)
{
    int lifted = fcntl (fd, F_DUPFD_CLOEXEC, 10);
    close (fd);
    return lifted;
}

// The helper gets the host's environment minus what would make it load the
// host's own libraries or modules into a GTK process.
std::vector<std::string> helperEnvironment()
{
    std::vector<std::string> env;
    bool hasDisplay = false;

    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        const auto name = entry.upToFirstOccurrenceOf ("=", false, false);
        if (name == "LD_LIBRARY_PATH" || name == "LD_PRELOAD" || name == "GTK_MODULES"
            || name == "GTK3_MODULES" || name == "GDK_BACKEND")
            continue;
        hasDisplay = hasDisplay || name == "DISPLAY";
        env.emplace_back (*e);
    }

    // The framework falls back to this display too when none is named.
    if (! hasDisplay)
        env.emplace_back ("DISPLAY=:0.0");
    return env;
}

void anchor() {}
} // namespace

juce::File HelperLink::locateHelper()
{
    juce::String binary;
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&anchor), &info) != 0 && info.dli_fname != nullptr)
        binary = info.dli_fname;

    // The main program's entry can be a bare or relative name.
    if (! juce::File::isAbsolutePath (binary))
    {
        char exe[4096];
        auto n = readlink ("/proc/self/exe", exe, sizeof exe - 1);
        binary = n > 0 ? juce::String (exe, (size_t) n) : juce::String();
    }

    if (binary.isEmpty())
        return {};

    // Started through a link (the installed command is one), the helper
    // lies beside the link's target.
    if (char* real = realpath (binary.toRawUTF8(), nullptr))
    {
        binary = juce::String::fromUTF8 (real);
        free (real);
    }
    return juce::File (binary).getSiblingFile (helperExecutableName);
}

std::unique_ptr<HelperLink> HelperLink::start (const juce::File& executable, Handlers handlers)
{
    if (! executable.existsAsFile())
        return nullptr;

    // A socket pair rather than pipes: sends can say MSG_NOSIGNAL, so a
    // helper that dies never raises SIGPIPE inside the host.
    int ends[2];
    if (socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return nullptr;

    const int ours = lift (ends[0]);
    const int theirs = lift (ends[1]);
    const int wake = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

    if (ours < 0 || theirs < 0 || wake < 0)
    {
        for (int fd : { ours, theirs, wake })
            if (fd >= 0)
                close (fd);
        return nullptr;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, theirs, helperInputFd);
    posix_spawn_file_actions_adddup2 (&actions, theirs, helperOutputFd);
    posix_spawn_file_actions_addclosefrom_np (&actions, helperOutputFd + 1);

    posix_spawnattr_t attr;
    posix_spawnattr_init (&attr);
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    posix_spawnattr_setsigmask (&attr, &none);
    posix_spawnattr_setsigdefault (&attr, &all);
    posix_spawnattr_setflags (&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const auto path = executable.getFullPathName().toStdString();
    const auto parent = std::to_string (getpid());
    std::vector<char*> argv { const_cast<char*> (path.c_str()), const_cast<char*> (parent.c_str()), nullptr };

    auto env = helperEnvironment();
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    pid_t child = -1;
    const int failed = posix_spawn (&child, path.c_str(), &actions, &attr, argv.data(), envp.data());

    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attr);
    close (theirs);

    if (failed != 0)
    {
        close (ours);
        close (wake);
        return nullptr;
    }

    fcntl (ours, F_SETFL, fcntl (ours, F_GETFL) | O_NONBLOCK);

    auto box = std::make_shared<Mailbox>();
    box->handlers = std::move (handlers);
    return std::unique_ptr<HelperLink> (new HelperLink (child, ours, wake, std::move (box)));
}

HelperLink::HelperLink (pid_t p, int link, int wakeDescriptor, std::shared_ptr<Mailbox> box)
    : pid (p), linkFd (link), wakeFd (wakeDescriptor), mailbox (std::move (box))
{
    thread = std::thread ([this] { run(); });
}

HelperLink::~HelperLink()
{
    mailbox->active = false;
    {
        std::lock_guard<std::mutex> g (outLock);
        stopping = true;
    }
    wake();
    thread.join();

    // A quit frame only where it can't land inside a half-written one; the
    // end of file that follows asks the same either way.
    if (written == 0)
    {
        const auto quitFrame = encodeFrame (FrameType::quit, {});
        [[maybe_unused]] auto n = ::send (linkFd, quitFrame.data(), quitFrame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    shutdown (linkFd, SHUT_WR);

    reap();
    close (linkFd);
    close (wakeFd);
}

void HelperLink::reap()
{
    // The helper normally exits well within the first step.
    for (int sig : { 0, SIGTERM, SIGKILL })
    {
        if (sig != 0)
            kill (pid, sig);

        for (int i = 0; i < 100; ++i)
        {
            auto r = waitpid (pid, nullptr, WNOHANG);
            if (r == pid || (r < 0 && errno == ECHILD)) // ECHILD: the host reaped it for us
                return;
            usleep (5000);
        }
    }
    waitpid (pid, nullptr, 0);
}

bool HelperLink::send (FrameType type, std::string body, Delivery delivery)
{
    auto frame = encodeFrame (type, body);
    {
        std::lock_guard<std::mutex> g (outLock);
        if (stopping || (delivery == Delivery::bestEffort && queuedBytes > backlogLimit))
            return false;
        queuedBytes += frame.size();
        outbox.push_back (std::move (frame));
    }
    wake();
    return true;
}

void HelperLink::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = write (wakeFd, &one, sizeof one);
}

// Writes as much as the link takes now; false once the link is broken.
bool HelperLink::writePending()
{
    for (;;)
    {
        if (written == writing.size())
        {
            std::lock_guard<std::mutex> g (outLock);
            queuedBytes -= writing.size();
            writing.clear();
            written = 0;
            if (outbox.empty())
                return true;
            writing = std::move (outbox.front());
            outbox.pop_front();
        }

        auto n = ::send (linkFd, writing.data() + written, writing.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            written += static_cast<std::size_t> (n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void HelperLink::run()
{
    FrameReader reader;
    std::vector<char> buffer (65536);
    bool linkUp = true;

    while (linkUp)
    {
        bool wantWrite;
        {
            std::lock_guard<std::mutex> g (outLock);
            if (stopping)
                return;
            wantWrite = written < writing.size() || ! outbox.empty();
        }

        pollfd fds[2] = { { linkFd, static_cast<short> (POLLIN | (wantWrite ? POLLOUT : 0)), 0 },
                          { wakeFd, POLLIN, 0 } };
        if (poll (fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }

        if (fds[1].revents & POLLIN)
        {
            std::uint64_t count;
            [[maybe_unused]] auto n = read (wakeFd, &count, sizeof count);
        }

        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
        {
            for (;;)
            {
                auto n = read (linkFd, buffer.data(), buffer.size());
                if (n > 0)
                {
                    reader.append (buffer.data(), static_cast<std::size_t> (n));
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    linkUp = false;
                break;
            }

            std::vector<Frame> arrived;
            while (auto f = reader.next())
                arrived.push_back (std::move (*f));
            if (reader.corrupt())
                linkUp = false;

            if (! arrived.empty() || ! linkUp)
            {
                std::lock_guard<std::mutex> g (mailbox->lock);
                for (auto& f : arrived)
                    mailbox->frames.push_back (std::move (f));
                mailbox->closed = ! linkUp;
                if (! mailbox->posted)
                {
                    mailbox->posted = true;
                    Mailbox::post (mailbox);
                }
            }
        }

        if (linkUp && wantWrite && (fds[0].revents & POLLOUT))
            linkUp = writePending();

        if (! linkUp)
        {
            std::lock_guard<std::mutex> g (mailbox->lock);
            mailbox->closed = true;
            if (! mailbox->posted)
            {
                mailbox->posted = true;
                Mailbox::post (mailbox);
            }
        }
    }

    // The link is down: sleep until told to stop rather than spin.
    for (;;)
    {
        {
            std::lock_guard<std::mutex> g (outLock);
            if (stopping)
                return;
        }
        pollfd wakeOnly { wakeFd, POLLIN, 0 };
        if (poll (&wakeOnly, 1, -1) > 0)
        {
            std::uint64_t count;
            [[maybe_unused]] auto n = read (wakeFd, &count, sizeof count);
        }
    }
}
} // namespace vellumet::webview
