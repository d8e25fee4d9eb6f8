#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quellmark::engine
{
    /** Shows the wait cursor for as long as it lives (also when left by an exception).
        Without an application object it changes no cursor. */
    struct WaitCursorScope
    {
        WaitCursorScope();
        ~WaitCursorScope();

        JUCE_DECLARE_NON_COPYABLE (WaitCursorScope)
        JUCE_DECLARE_NON_MOVEABLE (WaitCursorScope)
    };
}
