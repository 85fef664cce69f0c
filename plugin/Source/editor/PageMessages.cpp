/*
 * Turns one page message into a PageCommand. decodePageMessage reads `t` and, by its exact text,
 * picks a kind, then reads each further field through the small readers above; these never fail
 * and fall back to 0, false or the empty string. Parameter names are found by a linear search of
 * kParams, so an unknown name gives index -1 but still a setParameter command. Any other `t`,
 * including a missing one, returns the default command, whose kind is ignore.
 */
#include "PageMessages.h"

#include "VellumetParams.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellumet
{
namespace
{
bool isNumber (const juce::var& v)
{
    return v.isDouble() || v.isInt() || v.isInt64();
}

double number (const juce::var& v)
{
    // Anything else reads as 0, including a bool or a numeric string.
    return isNumber (v) ? static_cast<double> (v) : 0.0;
}

// Doubles past the float range would be undefined to convert; they saturate.
float asFloat (double d)
{
    constexpr double top = std::numeric_limits<float>::max();
    // NaN becomes 0, and anything past the float range clamps to plus or minus its largest value,
    // e.g. 1e300 becomes about 3.4e38.
    return static_cast<float> (std::isnan (d) ? 0.0 : std::clamp (d, -top, top));
}

int note (const juce::var& v)
{
    // Cut toward zero, so 60.9 gives 60 and -2.5 gives -2; a value such as 1e12 clamps to the int
    // maximum before the cast.
    const double d = std::trunc (number (v));
    return static_cast<int> (std::clamp (d, (double) std::numeric_limits<int>::min(),
                                         (double) std::numeric_limits<int>::max()));
}

bool truth (const juce::var& v)
{
    // A bool counts as it is; anything else goes through number, so 0.5 is true and any string is
    // false.
    return v.isBool() ? static_cast<bool> (v) : number (v) != 0.0;
}

juce::String text (const juce::var& v)
{
    return v.isString() ? v.toString() : juce::String();
}

int parameterIndex (const juce::String& id)
{
    // The id must match exactly; the first match wins.
    for (int i = 0; i < kParamCount; ++i)
        if (id == kParams[i].id)
            return i;
    return -1;
}

PageCommand command (PageCommand::Kind kind)
{
    PageCommand c;
    c.kind = kind;
    return c;
}

PageCommand queue (PageEvent::Type type, int n, float value)
{
    auto c = command (PageCommand::Kind::queueEvent);
    c.event = { type, n, value };
    return c;
}
} // namespace

PageCommand decodePageMessage (const juce::var& message)
{
    // A non-object reads every field as missing.
    const auto field = [&message] (const char* name) -> juce::var
    {
        auto* obj = message.getDynamicObject();
        return obj != nullptr ? obj->getProperty (name) : juce::var();
    };

    const auto t = text (field ("t"));
    const auto v = field ("v");

    if (t == "ready")
        return command (PageCommand::Kind::ready);

    if (t == "set")
    {
        auto c = command (PageCommand::Kind::setParameter);
        // An unknown or missing `k` leaves parameter at -1 with kind still setParameter, so the
        // receiver must check the index.
        c.parameter = parameterIndex (text (field ("k")));
        c.value = asFloat (number (v));
        return c;
    }

    if (t == "on")    return queue (PageEvent::on, note (field ("n")), asFloat (number (v)));
    // off carries no value, whatever `v` holds.
    if (t == "off")   return queue (PageEvent::off, note (field ("n")), 0.0f);
    // These carry only a value; their note number is always 0.
    if (t == "cc")    return queue (PageEvent::cc, 0, asFloat (number (v)));
    if (t == "at")    return queue (PageEvent::at, 0, asFloat (number (v)));
    if (t == "bend")  return queue (PageEvent::bend, 0, asFloat (number (v)));
    // Sustain is reduced to exactly 1 or 0.
    if (t == "sus")   return queue (PageEvent::sus, 0, truth (v) ? 1.0f : 0.0f);
    if (t == "panic") return queue (PageEvent::panic, 0, 0.0f);

    if (t == "copy")
    {
        auto c = command (PageCommand::Kind::copyText);
        c.text = text (field ("text"));
        return c;
    }

    // The default command, whose kind is ignore.
    return {};
}
} // namespace vellumet
