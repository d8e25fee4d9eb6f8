#include <gtest/gtest.h>

#include "engine/selection/Clipboard.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestHelpers.h"

namespace quellmark::engine
{

TEST (UIBehaviour, defaultsGiveNeutralAnswers)
{
    UIBehaviour behaviour;

    EXPECT_EQ (behaviour.getLastFocusedEdit(), nullptr);
    EXPECT_EQ (behaviour.getFocusedEdit(), nullptr);
    EXPECT_TRUE (behaviour.getAllOpenEdits().isEmpty());
    EXPECT_EQ (behaviour.getFocusedSelectionManager(), nullptr);
    EXPECT_EQ (behaviour.getApplicationCommandManager(), nullptr);
    EXPECT_FALSE (behaviour.getDisplaySwitch());
    EXPECT_TRUE (behaviour.areClipThumbnailsVisible());
    EXPECT_FALSE (behaviour.isScrollWhenPlaying());

    juce::Array<juce::CommandID> commands;
    behaviour.getAllCommands (commands);
    EXPECT_TRUE (commands.isEmpty());

    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache (4);
    auto thumbnail = behaviour.createAudioThumbnail (256, formats, cache);
    ASSERT_NE (thumbnail, nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioThumbnail*> (thumbnail.get()), nullptr);
}

TEST (UIBehaviour, defaultPasteHasNoSelectionManagerAndPastesNothing)
{
    struct Content  : public Clipboard::ContentType {};

    UIBehaviour behaviour;
    Clipboard clipboard;
    EXPECT_FALSE (behaviour.paste (clipboard));

    clipboard.setContent (std::make_unique<Content>());
    EXPECT_FALSE (behaviour.paste (clipboard));
    EXPECT_TRUE (clipboard.hasContent());
}

TEST (UIBehaviour, expandSelectionReturnsACopy)
{
    UIBehaviour behaviour;
    SelectableList selection;
    EXPECT_TRUE (behaviour.expandSelection (selection).isEmpty());
}

TEST (UIBehaviour, infoMessagesAppearAsBubblesOverTheWindowAndGoAway)
{
    UIBehaviour behaviour;

    // No window: nothing is shown and nothing fails.
    behaviour.showInfoMessage ("nobody sees this");
    behaviour.showWarningMessage ("nor this");

    // The window stays off the desktop: the bubble is a child component of it.
    juce::DocumentWindow window ("Test", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    window.setBounds (50, 50, 400, 300);
    window.setVisible (true);

    auto countBubbles = [&window]
    {
        int count = 0;

        for (auto* child : window.getChildren())
            if (dynamic_cast<juce::BubbleMessageComponent*> (child) != nullptr)
                ++count;

        return count;
    };

    behaviour.showWarningMessage ("Recording failed");
    EXPECT_EQ (countBubbles(), 1);

    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return countBubbles() == 0; }));
}

} // namespace quellmark::engine
