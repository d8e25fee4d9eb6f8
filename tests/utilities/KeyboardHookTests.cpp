#include <gtest/gtest.h>

#include "tests/common/TestHelpers.h"
#include "utilities/KeyboardHook.h"

#include <memory>

namespace
{
    using quellmark_utilities::KeyboardHook;

    /** A focusable component that keeps the key codes it is given. */
    struct KeyRecorder  : public juce::Component
    {
        KeyRecorder()                                       { setWantsKeyboardFocus (true); }
        bool keyPressed (const juce::KeyPress& key) override { received.add (key.getKeyCode()); return consumes; }

        juce::Array<int> received;
        bool consumes = true;
    };

    struct HookedWindow
    {
        HookedWindow()
        {
            window.setUsingNativeTitleBar (false);
            window.setContentNonOwned (&recorder, false);
            window.setBounds (20, 20, 240, 160);
            window.setVisible (true);
        }

        bool open()
        {
            if (! quellmark::testing::runDispatchLoopUntil ([&] { return window.getPeer() != nullptr && window.isShowing(); }))
                return false;

            return takeFocus();
        }

        // Other test processes share the display and can take its focus away; focus
        // changes only arrive through the message loop, so once the recorder holds the
        // focus here it still holds it for a key sent straight after.
        bool takeFocus()
        {
            return quellmark::testing::runDispatchLoopUntil ([&]
            {
                if (! recorder.hasKeyboardFocus (false))
                {
                    window.toFront (true);
                    recorder.grabKeyboardFocus();
                }

                return recorder.hasKeyboardFocus (false);
            });
        }

        void press (int keyCode)
        {
            EXPECT_TRUE (takeFocus());
            window.getPeer()->handleKeyPress (juce::KeyPress (keyCode, juce::ModifierKeys::shiftModifier, 'x'));
        }

        void release()               { window.getPeer()->handleKeyUpOrDown (false); }

        juce::DocumentWindow window { "Hook", juce::Colours::black, juce::DocumentWindow::closeButton };
        KeyRecorder recorder;
    };

    struct Event
    {
        bool down;
        juce::KeyPress key;
    };

    bool hasDisplay()
    {
        return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    }
}

TEST (KeyboardHook, SeesKeysFirstAndSwallowsThoseTheCallbackClaims)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    HookedWindow w;
    ASSERT_TRUE (w.open());

    std::vector<Event> events;
    KeyboardHook hook;
    hook.callback = [&] (bool down, const juce::KeyPress& key)
    {
        events.push_back ({ down, key });
        return key.getKeyCode() == 'A';
    };

    w.press ('A');
    w.press ('A');      // key repeat: a further down
    w.press ('B');
    w.release();

    EXPECT_EQ (w.recorder.received, juce::Array<int> ({ 'B' }));

    ASSERT_EQ (events.size(), 5u);
    EXPECT_TRUE (events[0].down && events[1].down && events[2].down);
    EXPECT_EQ (events[0].key, juce::KeyPress ('A'));     // the code only: no modifiers or text
    EXPECT_EQ (events[2].key, juce::KeyPress ('B'));

    // The release names each key that went up.
    juce::Array<int> released;

    for (size_t i = 3; i < events.size(); ++i)
    {
        EXPECT_FALSE (events[i].down);
        released.addIfNotAlreadyThere (events[i].key.getKeyCode());
    }

    released.sort();
    EXPECT_EQ (released, juce::Array<int> ({ 'A', 'B' }));
}

TEST (KeyboardHook, KeysPassWithoutACallbackOrAfterTheHookIsGone)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    HookedWindow w;
    ASSERT_TRUE (w.open());

    {
        KeyboardHook hook;
        w.press ('C');

        hook.callback = [] (bool, const juce::KeyPress&) { return false; };
        w.press ('D');
        EXPECT_EQ (KeyboardHook::getCurrent(), &hook);
    }

    EXPECT_EQ (KeyboardHook::getCurrent(), nullptr);
    w.press ('E');

    EXPECT_EQ (w.recorder.received, juce::Array<int> ({ 'C', 'D', 'E' }));
}

TEST (KeyboardHook, OnlyTheNewestHookIsCalled)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    HookedWindow w;
    ASSERT_TRUE (w.open());

    int firstCalls = 0, secondCalls = 0;
    KeyboardHook first;
    first.callback = [&] (bool, const juce::KeyPress&) { ++firstCalls; return true; };

    auto second = std::make_unique<KeyboardHook>();
    second->callback = [&] (bool, const juce::KeyPress&) { ++secondCalls; return false; };

    w.press ('F');
    EXPECT_EQ (firstCalls, 0);
    EXPECT_EQ (secondCalls, 1);
    EXPECT_EQ (w.recorder.received, juce::Array<int> ({ 'F' }));
}

TEST (KeyboardHook, AKeyNobodyTakesIsReportedOnceOnItsWayUp)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    HookedWindow w;
    ASSERT_TRUE (w.open());
    ASSERT_TRUE (w.recorder.hasKeyboardFocus (false));
    w.recorder.consumes = false;    // the key goes on up to the window, which is watched too

    int calls = 0;
    KeyboardHook hook;
    hook.callback = [&] (bool, const juce::KeyPress&) { ++calls; return false; };

    w.press ('G');
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (w.recorder.received, juce::Array<int> ({ 'G' }));
}
