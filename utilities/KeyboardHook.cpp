#include "utilities/KeyboardHook.h"

#include <algorithm>

namespace quellmark_utilities
{
    namespace
    {
        KeyboardHook* currentHook = nullptr;
    }

    //==============================================================================
    // Key listeners on a component run before the component's own keyPressed(), and
    // key events go to the focused component first and then up to its window. So a
    // listener on the focused component and on every top-level window (which gets
    // the keys when nothing inside has the focus) sees each key first.
    struct KeyboardHook::Listener  : public juce::KeyListener,
                                     private juce::FocusChangeListener
    {
        explicit Listener (KeyboardHook& o)  : owner (o)
        {
            juce::Desktop::getInstance().addFocusChangeListener (this);
            refreshWatchedComponents (juce::Component::getCurrentlyFocusedComponent());
        }

        ~Listener() override
        {
            juce::Desktop::getInstance().removeFocusChangeListener (this);

            for (auto& component : watched)
                if (component != nullptr)
                    component->removeKeyListener (this);
        }

        bool keyPressed (const juce::KeyPress& key, juce::Component* target) override
        {
            if (currentHook != &owner || ! isFirstTarget (target))
                return false;

            const auto code = key.getKeyCode();
            keysDown.addIfNotAlreadyThere (code);
            return report (true, code);
        }

        bool keyStateChanged (bool isKeyDown, juce::Component*) override
        {
            if (currentHook != &owner || isKeyDown)
                return false;

            // A release carries no key: find the keys we saw go down that are up now.
            bool swallowed = false;

            for (int i = keysDown.size(); --i >= 0;)
            {
                const auto code = keysDown.getUnchecked (i);

                if (! juce::KeyPress::isKeyCurrentlyDown (code))
                {
                    keysDown.remove (i);
                    swallowed = report (false, code) || swallowed;
                }
            }

            return swallowed;
        }

        // A key the focused component leaves goes on up to its window, where we
        // watch too; report it only where it arrived.
        static bool isFirstTarget (juce::Component* target)
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            return target == focused || focused == nullptr || target == nullptr || ! target->isParentOf (focused);
        }

        bool report (bool isKeyDown, int keyCode)
        {
            if (! owner.callback)
                return false;

            return owner.callback (isKeyDown, juce::KeyPress (keyCode));
        }

        void globalFocusChanged (juce::Component* focused) override
        {
            refreshWatchedComponents (focused);
        }

        void refreshWatchedComponents (juce::Component* focused)
        {
            juce::Array<juce::Component*> wanted;
            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                wanted.addIfNotAlreadyThere (desktop.getComponent (i));

            if (focused != nullptr)
                wanted.addIfNotAlreadyThere (focused);

            for (int i = watched.size(); --i >= 0;)
            {
                auto* component = watched.getReference (i).getComponent();

                if (component == nullptr || ! wanted.contains (component))
                {
                    if (component != nullptr)
                        component->removeKeyListener (this);

                    watched.remove (i);
                }
            }

            for (auto* component : wanted)
            {
                const bool alreadyWatched = std::any_of (watched.begin(), watched.end(),
                                                         [component] (auto& c) { return c.getComponent() == component; });

                if (! alreadyWatched)
                {
                    component->addKeyListener (this);
                    watched.add (component);
                }
            }
        }

        KeyboardHook& owner;
        juce::Array<juce::Component::SafePointer<juce::Component>> watched;
        juce::Array<int> keysDown;
    };

    //==============================================================================
    KeyboardHook::KeyboardHook()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        currentHook = this;
        listener = std::make_unique<Listener> (*this);
    }

    KeyboardHook::~KeyboardHook()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        listener.reset();

        if (currentHook == this)
            currentHook = nullptr;
    }

    KeyboardHook* KeyboardHook::getCurrent() noexcept
    {
        return currentHook;
    }
}
