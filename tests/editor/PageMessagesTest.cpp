/*
 * Checks that decodePageMessage turns one parsed JSON message from the page into a PageCommand.
 * Playing messages become a queueEvent carrying a type, a note and a value; "set" becomes
 * setParameter with the parameter index found by exact id, or -1; "ready" and "copy" get kinds of
 * their own, and everything else is ignore. Each case is written as the text the page would send,
 * and the decode helper parses it first.
 */
#include "editor/PageMessages.h"

#include "VellumetParams.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

using vellumet::decodePageMessage;
using vellumet::PageCommand;
using vellumet::PageEvent;
using Kind = PageCommand::Kind;

namespace
{
PageCommand decode (const char* json)
{
    return decodePageMessage (juce::JSON::parse (json));
}
} // namespace

TEST (PageMessages, PlayingMessagesBecomeQueuedEvents)
{
    struct Case { const char* json; int type; int note; float value; };
    // Notes are cut toward zero (60.9 gives 60, -3.7 gives -3) and held within int, so 1e30 gives
    // INT_MAX. Values pass through unclamped except that a double beyond float saturates, so 1e300
    // gives FLT_MAX. A string "60" or "0.5" reads as 0, as does a missing value, and sus takes any
    // nonzero number or true as 1.
    const Case cases[] = {
        { R"({"t":"on","n":60,"v":0.8})", PageEvent::on, 60, 0.8f },
        { R"({"t":"on","n":60.9,"v":1})", PageEvent::on, 60, 1.0f },        // notes are cut toward zero
        { R"({"t":"on","n":-3.7,"v":0.5})", PageEvent::on, -3, 0.5f },
        { R"({"t":"on","n":60})", PageEvent::on, 60, 0.0f },                // no velocity: 0
        { R"({"t":"on","n":1e30,"v":2})", PageEvent::on, INT_MAX, 2.0f },   // held in range, velocity unclamped
        { R"({"t":"on","n":"60","v":"0.5"})", PageEvent::on, 0, 0.0f },     // strings are not numbers
        { R"({"t":"off","n":61,"v":0.5})", PageEvent::off, 61, 0.0f },
        { R"({"t":"cc","n":7,"v":0.3})", PageEvent::cc, 0, 0.3f },
        { R"({"t":"at","v":0.4})", PageEvent::at, 0, 0.4f },
        { R"({"t":"bend","v":-1.5})", PageEvent::bend, 0, -1.5f },          // the audio side clamps bend
        { R"({"t":"bend","v":1e300})", PageEvent::bend, 0, FLT_MAX },       // saturates, never undefined
        { R"({"t":"sus","v":true})", PageEvent::sus, 0, 1.0f },
        { R"({"t":"sus","v":2})", PageEvent::sus, 0, 1.0f },
        { R"({"t":"sus","v":0})", PageEvent::sus, 0, 0.0f },
        { R"({"t":"sus","v":"yes"})", PageEvent::sus, 0, 0.0f },
        { R"({"t":"sus"})", PageEvent::sus, 0, 0.0f },
        { R"({"t":"panic","n":5,"v":1})", PageEvent::panic, 0, 0.0f },
    };

    for (auto& c : cases)
    {
        const auto command = decode (c.json);
        // ASSERT rather than EXPECT, so a wrong kind ends the test before the event fields of a
        // command of another kind are compared.
        ASSERT_EQ (command.kind, Kind::queueEvent) << c.json;
        EXPECT_EQ (command.event.type, c.type) << c.json;
        EXPECT_EQ (command.event.note, c.note) << c.json;
        // Exact float equality holds because each expected literal is the same decimal, rounded
        // once to float, as the double read from the JSON.
        EXPECT_EQ (command.event.value, c.value) << c.json;
    }
}

TEST (PageMessages, SetFindsTheParameterByItsExactId)
{
    struct Case { const char* json; int parameter; float value; };
    // The decoder does no range limiting, so ring 5 stays 5 here. A name that is not an exact id,
    // whether another case, a longer word or absent, gives -1, yet the command is still
    // setParameter with its value.
    const Case cases[] = {
        { R"({"t":"set","k":"mute","v":1})", vellumet::pMute, 1.0f },
        { R"({"t":"set","k":"vol","v":0.5})", vellumet::pVol, 0.5f },
        { R"({"t":"set","k":"size","v":0.25})", vellumet::pSize, 0.25f },
        { R"({"t":"set","k":"dtune6","v":-3})", vellumet::pDtune0 + 6, -3.0f },
        { R"({"t":"set","k":"ring","v":5})", vellumet::pRing, 5.0f },      // the parameter's range limits it
        { R"({"t":"set","k":"ring"})", vellumet::pRing, 0.0f },            // missing value: 0, limited likewise
        { R"({"t":"set","k":"Vol","v":0.5})", -1, 0.5f },
        { R"({"t":"set","k":"volume","v":0.5})", -1, 0.5f },
        { R"({"t":"set","v":0.5})", -1, 0.5f },
    };

    for (auto& c : cases)
    {
        const auto command = decode (c.json);
        ASSERT_EQ (command.kind, Kind::setParameter) << c.json;
        EXPECT_EQ (command.parameter, c.parameter) << c.json;
        EXPECT_EQ (command.value, c.value) << c.json;
    }
}

TEST (PageMessages, ReadyCopyAndEverythingElse)
{
    EXPECT_EQ (decode (R"({"t":"ready"})").kind, Kind::ready);

    const auto copy = decode (R"({"t":"copy","text":"vol 0.5\nwet 0.3"})");
    EXPECT_EQ (copy.kind, Kind::copyText);
    EXPECT_EQ (copy.text, "vol 0.5\nwet 0.3");
    // A non-string text gives an empty text rather than turning the number into a string.
    EXPECT_EQ (decode (R"({"t":"copy","text":5})").text, "");

    // Ignored: a type in another case, an unknown type, no type, a numeric type, and input that is
    // not an object at all, down to an empty string that does not parse.
    for (auto* ignored : { R"({"t":"Ready"})", R"({"t":"hello"})", R"({"n":60})", R"({"t":1})",
                           R"(["ready"])", R"("ready")", "42", "null", "" })
        EXPECT_EQ (decode (ignored).kind, Kind::ignore) << ignored;
}
