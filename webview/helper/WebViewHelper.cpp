// vellumet-webview: the process that shows the editor's page.
//
// The plug-in links no GTK and no WebKit; it starts this program, one per
// open editor, and embeds the GtkPlug window whose id we send back. All page
// content comes from the plug-in over the frame link (fd 3 in, fd 4 out):
// resource requests are forwarded and answered there, page messages go out
// unparsed, and emitted events are evaluated in the page.
//
// We exit on end-of-file, a quit frame, SIGTERM, or the death of the thread
// that started us (PR_SET_PDEATHSIG), and we take WebKit's processes with us.

#include "../WebViewProtocol.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace vellumet::webview;

constexpr const char* schemeName = "juce";
constexpr const char* resourceRoot = "juce://juce.backend/";
constexpr const char* messageChannel = "vellumet";

struct Helper
{
    GtkWidget* plug = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;

    FrameReader reader;
    std::map<std::uint32_t, WebKitURISchemeRequest*> pendingRequests;
    std::uint32_t nextRequestId = 1;
    std::string allowedOrigin;
    bool initialised = false;
    bool nativeIntegration = false;
    bool quitting = false;
};

Helper helper;

void quit()
{
    if (! helper.quitting)
    {
        helper.quitting = true;
        if (gtk_main_level() > 0)
            gtk_main_quit();
    }
}

//==============================================================================
// Blocking writes are fine here: the plug-in's I/O thread always reads.
void sendFrame (FrameType type, std::string_view body)
{
    if (helper.quitting)
        return;

    const auto frame = encodeFrame (type, body);
    std::size_t done = 0;

    while (done < frame.size())
    {
        auto n = write (helperOutputFd, frame.data() + done, frame.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Both descriptors share one socket, which the input side made
        // non-blocking: wait for room rather than take a full buffer for death.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            pollfd out { helperOutputFd, POLLOUT, 0 };
            poll (&out, 1, 1000);
            continue;
        }
        if (n <= 0)
        {
            quit();
            return;
        }
        done += static_cast<std::size_t> (n);
    }
}

std::string jsonString (std::string_view s)
{
    std::string out = "\"";
    for (unsigned char c : s)
    {
        if (c == '"' || c == '\\')
            out += { '\\', static_cast<char> (c) };
        else if (c < 0x20)
        {
            char esc[8];
            std::snprintf (esc, sizeof esc, "\\u%04x", c);
            out += esc;
        }
        else
            out += static_cast<char> (c);
    }
    return out + "\"";
}

// Runs before any page script: the page finds window.__JUCE__ already there.
std::string bridgeScript (std::string_view initialisationJson)
{
    std::string script = R"JS((function () {
  'use strict';
  if (window.__JUCE__ || ! window.webkit || ! window.webkit.messageHandlers) return;
  const channel = window.webkit.messageHandlers.)JS";
    script += messageChannel;
    script += R"JS(;
  const listeners = new Map();
  let nextToken = 1;
  const backend = {
    emitEvent (eventId, object) {
      channel.postMessage (JSON.stringify ({ eventId: String (eventId), payload: object }));
    },
    addEventListener (eventId, fn) {
      const token = [String (eventId), nextToken++];
      listeners.set (token[1], { eventId: token[0], fn });
      return token;
    },
    removeEventListener (token) {
      if (Array.isArray (token)) listeners.delete (token[1]);
    }
  };
  Object.defineProperty (backend, '__dispatch', { value (eventId, payload) {
    for (const l of Array.from (listeners.values()))
      if (l.eventId === eventId) {
        try { l.fn (payload); } catch (e) { console.error (e); }
      }
  } });
  window.__JUCE__ = { backend, initialisationData: )JS";
    script += initialisationJson.empty() ? std::string_view ("{}") : initialisationJson;
    script += R"JS( };
})();)JS";
    return script;
}

bool insideRoot (const char* uri)
{
    return uri != nullptr && g_str_has_prefix (uri, resourceRoot);
}

// The provider sees the path under the root with its query, as a server would.
std::string requestPath (const char* uri)
{
    std::string s = uri != nullptr ? uri : "";
    auto hostStart = s.find ("://");
    auto pathStart = hostStart == std::string::npos ? std::string::npos : s.find ('/', hostStart + 3);
    std::string path = pathStart == std::string::npos ? "/" : s.substr (pathStart);
    if (auto hash = path.find ('#'); hash != std::string::npos)
        path.erase (hash);
    return path;
}

//==============================================================================
void onSchemeRequest (WebKitURISchemeRequest* request, gpointer)
{
    const auto id = helper.nextRequestId++;
    g_object_ref (request);
    helper.pendingRequests[id] = request;

    FieldWriter w;
    w.u32 (id).bytes (requestPath (webkit_uri_scheme_request_get_uri (request)));
    sendFrame (FrameType::resourceRequest, w.out);
}

void answerRequest (std::uint32_t id, std::uint32_t status, std::string_view mime, std::string_view data)
{
    auto it = helper.pendingRequests.find (id);
    if (it == helper.pendingRequests.end())
        return;

    auto* request = it->second;
    helper.pendingRequests.erase (it);

    auto* bytes = g_bytes_new (data.data(), data.size());
    auto* stream = g_memory_input_stream_new_from_bytes (bytes);
    auto* response = webkit_uri_scheme_response_new (stream, static_cast<gint64> (data.size()));
    webkit_uri_scheme_response_set_status (response, status, status == 200 ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type (response, std::string (mime).c_str());

    if (! helper.allowedOrigin.empty())
    {
        auto* headers = soup_message_headers_new (SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append (headers, "Access-Control-Allow-Origin", helper.allowedOrigin.c_str());
        webkit_uri_scheme_response_set_http_headers (response, headers);
    }

    webkit_uri_scheme_request_finish_with_response (request, response);
    g_object_unref (response);
    g_object_unref (stream);
    g_bytes_unref (bytes);
    g_object_unref (request);
}

void onScriptMessage (WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer)
{
    auto* value = webkit_javascript_result_get_js_value (result);
    if (! jsc_value_is_string (value))
        return;

    gchar* text = jsc_value_to_string (value);
    sendFrame (FrameType::pageMessage, text);
    g_free (text);
}

void onEvaluated (GObject* view, GAsyncResult* result, gpointer data)
{
    const auto id = static_cast<std::uint32_t> (GPOINTER_TO_UINT (data));
    GError* error = nullptr;
    auto* value = webkit_web_view_evaluate_javascript_finish (WEBKIT_WEB_VIEW (view), result, &error);

    FieldWriter w;
    w.u32 (id);
    if (value == nullptr)
    {
        w.u8 (0).bytes (error != nullptr ? error->message : "evaluation failed");
    }
    else
    {
        // undefined has no JSON form; it travels as null.
        gchar* json = jsc_value_is_undefined (value) ? nullptr : jsc_value_to_json (value, 0);
        w.u8 (1).bytes (json != nullptr ? json : "null");
        g_free (json);
        g_object_unref (value);
    }
    if (error != nullptr)
        g_error_free (error);
    sendFrame (FrameType::evaluated, w.out);
}

gboolean onDecidePolicy (WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    {
        webkit_policy_decision_ignore (decision);
        return TRUE;
    }

    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    {
        auto* action = webkit_navigation_policy_decision_get_navigation_action (WEBKIT_NAVIGATION_POLICY_DECISION (decision));
        auto* uri = webkit_uri_request_get_uri (webkit_navigation_action_get_request (action));

        if (insideRoot (uri))
            webkit_policy_decision_use (decision);
        else
            webkit_policy_decision_ignore (decision);
        return TRUE;
    }

    return FALSE;
}

void onLoadChanged (WebKitWebView* view, WebKitLoadEvent event, gpointer)
{
    if (event == WEBKIT_LOAD_FINISHED)
        if (auto* uri = webkit_web_view_get_uri (view))
            sendFrame (FrameType::pageLoaded, uri);
}

// A plug sends itself a delete event when it is unembedded; the view must
// outlive that, since the plug-in may embed it again. It goes at quit only.
gboolean onPlugDelete (GtkWidget*, GdkEvent*, gpointer)
{
    return TRUE;
}

// The embedder tells us we have the keyboard (a click into the page asks it
// to), but the framework's embedder keeps the X focus on a window of its own
// and forwards no keys. Taking the X focus onto our plug, which lies inside
// the embedder's window, lets the page have its keys and leaves the embedder
// still counting itself focused.
void onToplevelFocus (GObject* plug, GParamSpec*, gpointer)
{
    if (! gtk_window_has_toplevel_focus (GTK_WINDOW (plug)))
        return;

    auto* window = gtk_widget_get_window (GTK_WIDGET (plug));
    if (window != nullptr && gdk_window_is_viewable (window))
        XSetInputFocus (GDK_WINDOW_XDISPLAY (window), GDK_WINDOW_XID (window), RevertToParent, CurrentTime);
}

// Back, Reload and Inspect have no place in an instrument's editor.
gboolean onContextMenu (WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
{
    return TRUE;
}

//==============================================================================
void handleFrame (const Frame& frame)
{
    FieldReader r (frame.body);

    switch (frame.type)
    {
        case FrameType::init:
        {
            auto json = r.bytes();
            auto native = r.u8();
            auto origin = r.bytes();
            if (r.failed() || helper.initialised)
                return;

            helper.initialised = true;
            helper.allowedOrigin = std::string (*origin);
            helper.nativeIntegration = *native != 0;

            if (helper.nativeIntegration)
            {
                webkit_user_content_manager_register_script_message_handler (helper.content, messageChannel);
                g_signal_connect (helper.content, (std::string ("script-message-received::") + messageChannel).c_str(),
                                  G_CALLBACK (onScriptMessage), nullptr);

                auto* script = webkit_user_script_new (bridgeScript (*json).c_str(),
                                                       WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                       nullptr, nullptr);
                webkit_user_content_manager_add_script (helper.content, script);
                webkit_user_script_unref (script);
            }
            return;
        }

        case FrameType::navigate:
            if (auto url = r.bytes())
                webkit_web_view_load_uri (helper.view, std::string (*url).c_str());
            return;

        case FrameType::emit:
        {
            auto eventId = r.bytes();
            auto json = r.bytes();
            if (r.failed() || ! helper.nativeIntegration)
                return;

            std::string script = "(function(){const j=window.__JUCE__;if(j&&j.backend&&j.backend.__dispatch)j.backend.__dispatch(";
            script += jsonString (*eventId);
            script += ",";
            script += *json;
            script += ");})()";
            webkit_web_view_evaluate_javascript (helper.view, script.data(), static_cast<gssize> (script.size()),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
            return;
        }

        case FrameType::evaluate:
        {
            auto id = r.u32();
            auto script = r.bytes();
            if (r.failed())
                return;
            webkit_web_view_evaluate_javascript (helper.view, script->data(), static_cast<gssize> (script->size()),
                                                 nullptr, nullptr, nullptr, onEvaluated, GUINT_TO_POINTER (*id));
            return;
        }

        case FrameType::resourceResponse:
        {
            auto id = r.u32();
            auto status = r.u32();
            auto mime = r.bytes();
            auto data = r.bytes();
            if (! r.failed())
                answerRequest (*id, *status, *mime, *data);
            return;
        }

        case FrameType::visibility:
            // Unmapping the view is what makes WebKit report the page hidden
            // and stop its animation frames.
            if (auto shown = r.u8())
                gtk_widget_set_visible (GTK_WIDGET (helper.view), *shown != 0);
            return;

        case FrameType::quit:
            quit();
            return;

        default:
            return;
    }
}

gboolean onInput (gint fd, GIOCondition, gpointer)
{
    char buffer[65536];

    for (;;)
    {
        auto n = read (fd, buffer, sizeof buffer);
        if (n > 0)
        {
            helper.reader.append (buffer, static_cast<std::size_t> (n));
            while (auto frame = helper.reader.next())
                handleFrame (*frame);

            if (helper.reader.corrupt())
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return G_SOURCE_CONTINUE;
        break; // end of file or a broken link: the plug-in has gone
    }

    quit();
    return G_SOURCE_REMOVE;
}

gboolean onSignal (gpointer)
{
    quit();
    return G_SOURCE_CONTINUE;
}

//==============================================================================
// As a child subreaper we inherit every orphaned WebKit process; these are
// all our children, found through /proc.
int signalChildren (int sig)
{
    const auto self = getpid();
    int count = 0;

    if (auto* dir = opendir ("/proc"))
    {
        while (auto* entry = readdir (dir))
        {
            const std::string path = std::string ("/proc/") + entry->d_name + "/stat";
            if (auto* f = std::fopen (path.c_str(), "r"))
            {
                int pid = 0, ppid = 0;
                char state = 0;
                if (std::fscanf (f, "%d %*s %c %d", &pid, &state, &ppid) == 3 && ppid == self && state != 'Z')
                {
                    kill (pid, sig);
                    ++count;
                }
                std::fclose (f);
            }
        }
        closedir (dir);
    }
    return count;
}

bool reapChildren()
{
    for (;;)
    {
        auto pid = waitpid (-1, nullptr, WNOHANG);
        if (pid > 0)
            continue;
        return pid < 0 && errno == ECHILD; // true once nothing is left
    }
}

// Gives WebKit a moment to wind its processes down, then insists.
void finishChildren()
{
    for (int sig : { 0, SIGTERM, SIGKILL })
    {
        if (sig != 0)
            signalChildren (sig);

        for (int i = 0; i < 50; ++i)
        {
            while (g_main_context_iteration (nullptr, FALSE)) {}
            if (reapChildren())
                return;
            g_usleep (10000);
        }
    }
}

int onXIOError (Display*)
{
    signalChildren (SIGKILL);
    _exit (0);
}

std::string dataDirectory()
{
    const char* cache = g_getenv ("XDG_CACHE_HOME");
    const char* home = g_getenv ("HOME");
    std::string base;

    if (cache != nullptr && cache[0] == '/')
        base = cache;
    else if (home != nullptr && home[0] == '/')
        base = std::string (home) + "/.cache";
    else
        return std::string (g_get_tmp_dir()) + "/vellumet-webview-" + std::to_string (getuid());

    return base + "/vellumet/webview";
}

void buildView()
{
    const auto dir = dataDirectory();
    g_mkdir_with_parents (dir.c_str(), 0700);

    auto* data = webkit_website_data_manager_new ("base-data-directory", dir.c_str(),
                                                  "base-cache-directory", dir.c_str(), nullptr);
    helper.context = webkit_web_context_new_with_website_data_manager (data);
    g_object_unref (data);

    webkit_web_context_set_cache_model (helper.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme (helper.context, schemeName, onSchemeRequest, nullptr, nullptr);

    auto* security = webkit_web_context_get_security_manager (helper.context);
    webkit_security_manager_register_uri_scheme_as_secure (security, schemeName);
    webkit_security_manager_register_uri_scheme_as_cors_enabled (security, schemeName);

    auto* settings = webkit_settings_new();
    // Without a GPU the accelerated path costs far more CPU than it saves.
    webkit_settings_set_hardware_acceleration_policy (settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_open_windows_automatically (settings, FALSE);
    webkit_settings_set_enable_developer_extras (settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures (settings, FALSE);

    helper.content = webkit_user_content_manager_new();
    helper.view = WEBKIT_WEB_VIEW (g_object_new (WEBKIT_TYPE_WEB_VIEW,
                                                 "web-context", helper.context,
                                                 "settings", settings,
                                                 "user-content-manager", helper.content,
                                                 nullptr));
    g_object_unref (settings);

    g_signal_connect (helper.view, "decide-policy", G_CALLBACK (onDecidePolicy), nullptr);
    g_signal_connect (helper.view, "load-changed", G_CALLBACK (onLoadChanged), nullptr);
    g_signal_connect (helper.view, "context-menu", G_CALLBACK (onContextMenu), nullptr);

    helper.plug = gtk_plug_new (0);
    g_signal_connect (helper.plug, "delete-event", G_CALLBACK (onPlugDelete), nullptr);
    g_signal_connect (helper.plug, "notify::has-toplevel-focus", G_CALLBACK (onToplevelFocus), nullptr);
    gtk_container_add (GTK_CONTAINER (helper.plug), GTK_WIDGET (helper.view));
    gtk_widget_show_all (helper.plug);
}

void tearDown()
{
    for (auto& [id, request] : helper.pendingRequests)
        g_object_unref (request);
    helper.pendingRequests.clear();

    gtk_widget_destroy (helper.plug);
    g_object_unref (helper.content);
    g_object_unref (helper.context);
    finishChildren();
}
} // namespace

int main (int argc, char** argv)
{
    // The plug-in passes its own pid: if it died before we could ask to be
    // told, we are already orphaned and must not linger.
    prctl (PR_SET_PDEATHSIG, SIGTERM);
    if (argc < 2 || getppid() != std::atoi (argv[1]))
        return 1;

    prctl (PR_SET_CHILD_SUBREAPER, 1);
    signal (SIGPIPE, SIG_IGN);

    gdk_set_allowed_backends ("x11");
    if (! gtk_init_check (nullptr, nullptr))
        return 1;

    // A host window that vanishes under us raises BadWindow; an error trap
    // left open for the whole run keeps GDK from aborting on it.
    gdk_x11_display_error_trap_push (gdk_display_get_default());
    XSetIOErrorHandler (onXIOError);

    buildView();

    fcntl (helperInputFd, F_SETFL, fcntl (helperInputFd, F_GETFL) | O_NONBLOCK);
    g_unix_fd_add (helperInputFd, static_cast<GIOCondition> (G_IO_IN | G_IO_HUP | G_IO_ERR), onInput, nullptr);
    for (int sig : { SIGTERM, SIGINT, SIGHUP })
        g_unix_signal_add (sig, onSignal, nullptr);

    FieldWriter w;
    w.u64 (static_cast<std::uint64_t> (gtk_plug_get_id (GTK_PLUG (helper.plug))));
    sendFrame (FrameType::windowId, w.out);

    if (! helper.quitting)
        gtk_main();

    tearDown();
    return 0;
}
