#pragma once

// The page's six files, compiled into the plug-in, and how a request path
// from the web view maps to one of them. Only a path's last segment counts:
// folders and queries are ignored, names compare exactly.

#include "WebResource.h"

#include <optional>
#include <span>

namespace vellumet
{
struct PageFile
{
    const char* name;     // the file name a request must end in
    const char* data;     // the file's bytes (no terminator)
    int size;
    const char* mimeType;
};

// index.html, style.css, bridge.js, table.js, core.js, ui.js, as embedded.
std::span<const PageFile> embeddedPageFiles();

// The file a request names, as a fresh copy, or nothing. The root (an empty
// last segment) is index.html.
std::optional<WebResource> findPageResource (const juce::String& path,
                                             std::span<const PageFile> files = embeddedPageFiles());
} // namespace vellumet
