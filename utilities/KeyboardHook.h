#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quellmark_utilities
{
    /**
        Sees every key press and release that reaches the application's windows
        before the component with the keyboard focus handles it, and can swallow it.

        The hook watches the application's top-level windows and whichever component
        has the focus. Only the most recently made hook is called; make and use it on
        the message thread.
    */
    class KeyboardHook
    {
    public:
        /** Makes this the current hook. Set the callback right after. */
        KeyboardHook();
        ~KeyboardHook();

        /** Given whether the key went down (key repeat gives further downs) and the key
            (its code only: no modifiers, no character). Returning true swallows the
            event, so no component sees it. With no callback every event passes. */
        std::function<bool (bool isKeyDown, const juce::KeyPress& key)> callback;

        /** The hook that is called now, or null. */
        static KeyboardHook* getCurrent() noexcept;

    private:
        struct Listener;
        std::unique_ptr<Listener> listener;

        JUCE_DECLARE_NON_COPYABLE (KeyboardHook)
    };
}
