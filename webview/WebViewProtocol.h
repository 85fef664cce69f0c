#pragma once

// The wire between the plug-in and its web-view helper process: frames of
// [32-bit body length, 1-byte type, body] on a pair of pipes. Plain C++ so
// the helper (GTK, no JUCE) and the plug-in share one definition.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace vellumet::webview
{
enum class FrameType : std::uint8_t
{
    // helper -> plug-in
    windowId = 1,         // u64 X window id of the helper's plug window
    pageMessage = 2,      // the JSON text the page posted, unparsed
    resourceRequest = 3,  // u32 request id, bytes path (with query)
    pageLoaded = 4,       // bytes URL
    evaluated = 5,        // u32 request id, u8 1 ok / 0 failed, bytes JSON result or error text

    // plug-in -> helper
    init = 16,             // bytes initialisation-data JSON, u8 native integration, bytes allowed origin
    navigate = 17,         // bytes URL
    emit = 18,             // bytes event id, bytes JSON payload
    resourceResponse = 19, // u32 request id, u32 status, bytes MIME type, bytes data
    visibility = 20,       // u8 1 shown / 0 hidden
    quit = 21,
    evaluate = 22,         // u32 request id, bytes script
};

// Larger than any page file or message we ever send; a longer frame means the
// stream is corrupt, and the link is dropped rather than allocating blindly.
constexpr std::uint32_t maxFrameBody = 64u << 20;

// The helper's descriptors: it reads the plug-in's frames from one and writes
// its own to the other.
constexpr int helperInputFd = 3;
constexpr int helperOutputFd = 4;

constexpr const char* helperExecutableName = "vellumet-webview";

//==============================================================================
// Little-endian field writer for frame bodies.
class FieldWriter
{
public:
    FieldWriter& u8 (std::uint8_t v)
    {
        out.push_back (static_cast<char> (v));
        return *this;
    }

    FieldWriter& u32 (std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back (static_cast<char> ((v >> (8 * i)) & 0xffu));
        return *this;
    }

    FieldWriter& u64 (std::uint64_t v)
    {
        u32 (static_cast<std::uint32_t> (v));
        return u32 (static_cast<std::uint32_t> (v >> 32));
    }

    FieldWriter& bytes (std::string_view s)
    {
        u32 (static_cast<std::uint32_t> (s.size()));
        out.append (s.data(), s.size());
        return *this;
    }

    FieldWriter& bytes (const void* data, std::size_t size)
    {
        return bytes (std::string_view (static_cast<const char*> (data), size));
    }

    std::string out;
};

// Reads what FieldWriter wrote; every read past the end yields nothing and
// marks the reader failed, so a short body can't be misread as a valid one.
class FieldReader
{
public:
    explicit FieldReader (std::string_view body) : in (body) {}

    std::optional<std::uint8_t> u8()
    {
        if (! need (1))
            return std::nullopt;
        return static_cast<std::uint8_t> (in[pos++]);
    }

    std::optional<std::uint32_t> u32()
    {
        if (! need (4))
            return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t> (static_cast<unsigned char> (in[pos++])) << (8 * i);
        return v;
    }

    std::optional<std::uint64_t> u64()
    {
        auto lo = u32();
        auto hi = u32();
        if (! lo || ! hi)
            return std::nullopt;
        return *lo | (static_cast<std::uint64_t> (*hi) << 32);
    }

    std::optional<std::string_view> bytes()
    {
        auto size = u32();
        if (! size || ! need (*size))
            return std::nullopt;
        auto s = in.substr (pos, *size);
        pos += *size;
        return s;
    }

    bool failed() const { return bad; }

private:
    bool need (std::size_t n)
    {
        if (bad || in.size() - pos < n)
        {
            bad = true;
            return false;
        }
        return true;
    }

    std::string_view in;
    std::size_t pos = 0;
    bool bad = false;
};

//==============================================================================
inline std::string encodeFrame (FrameType type, std::string_view body)
{
    FieldWriter w;
    w.u32 (static_cast<std::uint32_t> (body.size())).u8 (static_cast<std::uint8_t> (type));
    w.out.append (body.data(), body.size());
    return std::move (w.out);
}

struct Frame
{
    FrameType type {};
    std::string body;
};

// Reassembles frames from a byte stream that arrives in arbitrary pieces.
class FrameReader
{
public:
    void append (const char* data, std::size_t size) { buffer.append (data, size); }

    // The next complete frame, if one has arrived. After a corrupt length it
    // returns nothing for good; check corrupt().
    std::optional<Frame> next()
    {
        constexpr std::size_t header = 5;
        if (corruptStream || buffer.size() - start < header)
            return std::nullopt;

        FieldReader r (std::string_view (buffer).substr (start, header));
        auto length = *r.u32();
        auto type = *r.u8();
        if (length > maxFrameBody)
        {
            corruptStream = true;
            return std::nullopt;
        }
        if (buffer.size() - start - header < length)
            return std::nullopt;

        Frame f { static_cast<FrameType> (type), buffer.substr (start + header, length) };
        start += header + length;

        // Drop consumed bytes now and then rather than on every frame.
        if (start > 65536 && start * 2 > buffer.size())
        {
            buffer.erase (0, start);
            start = 0;
        }
        return f;
    }

    bool corrupt() const { return corruptStream; }

private:
    std::string buffer;
    std::size_t start = 0;
    bool corruptStream = false;
};
} // namespace vellumet::webview
