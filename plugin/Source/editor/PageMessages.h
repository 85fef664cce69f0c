#pragma once

// Decoding the page's "toPlugin" messages. Each message is an object whose
// `t` names its type; what the editor is to do with it comes back as a
// PageCommand, so the rules can be checked without a processor or a view.
//
// Field reading: a number field takes a JSON number; a note field takes a
// number cut toward zero (and held inside the int range); a truth field is
// true for true or any non-zero number; a text field takes a string.
// Anything else, a missing field, or a message that is not an object reads
// as 0, false or the empty string.

#include "exchange/PageEvent.h"

#include <juce_core/juce_core.h>

namespace vellumet
{
struct PageCommand
{
    enum class Kind
    {
        ignore,       // unknown or missing type
        ready,        // the page has (re)loaded: mark it ready and send the state
        setParameter, // set host parameter `parameter` to `value` (its own range)
        queueEvent,   // push `event` onto the page-event queue
        copyText      // put `text` on the clipboard
    };

    Kind kind = Kind::ignore;
    int parameter = -1; // index in the host parameter list; -1: no such parameter
    float value = 0.0f;
    PageEvent event;
    juce::String text;
};

PageCommand decodePageMessage (const juce::var& message);
} // namespace vellumet
