#include <gtest/gtest.h>
#include "tests/common/TestHelpers.h"

TEST (Harness, EveryRunHasItsOwnHome)
{
    auto home = quellmark::testing::getTestHome();
    EXPECT_TRUE (home.isDirectory());
    EXPECT_TRUE (home.getFullPathName().contains ("test-homes"));
    EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::tempDirectory).isAChildOf (home));
}

TEST (Harness, WindowsOpenOnTheTestDisplay)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    juce::DocumentWindow window ("Harness", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setUsingNativeTitleBar (false);
    window.setBounds (10, 10, 200, 120);
    window.setVisible (true);

    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return window.getPeer() != nullptr && window.isShowing(); }));
}
