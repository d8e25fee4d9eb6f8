#include <gtest/gtest.h>

#include "engine/utilities/MouseHoverDetector.h"
#include "tests/common/TestHelpers.h"

namespace
{
    struct RecordingDetector  : public quellmark::engine::MouseHoverDetector
    {
        RecordingDetector() : MouseHoverDetector (50) {}

        void mouseHovered (int x, int y) override      { hovers.add ({ x, y }); }
        void mouseMovedAfterHover() override           { ++movesAfterHover; }

        juce::Array<juce::Point<int>> hovers;
        int movesAfterHover = 0;
    };
}

TEST (MouseHoverDetector, ReportsARestingMouseAndTheMoveAfterIt)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    using quellmark::testing::runDispatchLoopUntil;

    juce::Component window;
    window.setBounds (100, 100, 200, 100);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return window.isShowing() && window.getPeer() != nullptr; }));

    RecordingDetector detector;
    detector.setHoverComponent (&window, false);

    // Puts the pointer there and delivers the move as the window would receive it.
    auto moveMouseTo = [&window] (juce::Point<int> screenPos)
    {
        juce::Desktop::setMousePosition (screenPos);
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                            (screenPos - window.getScreenPosition()).toFloat(), {},
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation,
                                            juce::Time::currentTimeMillis());
    };

    moveMouseTo ({ 150, 130 });
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! detector.hovers.isEmpty(); }));
    EXPECT_EQ (detector.hovers.getFirst(), juce::Point<int> (50, 30));
    EXPECT_EQ (detector.movesAfterHover, 0);

    moveMouseTo ({ 160, 130 });
    EXPECT_EQ (detector.movesAfterHover, 1);
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return detector.hovers.size() == 2; }));

    // Leaving the component ends the hover without reporting a new one.
    moveMouseTo ({ 600, 600 });
    EXPECT_EQ (detector.movesAfterHover, 2);
    quellmark::testing::runDispatchLoopFor (150);
    EXPECT_EQ (detector.hovers.size(), 2);

    detector.setHoverComponent (nullptr, false);
}
