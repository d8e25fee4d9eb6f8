#include "engine/utilities/DeadMansPedalGuard.h"
#include "engine/utilities/PropertyStorage.h"
#include "tests/common/TestHelpers.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct FolderStore : public PropertyStorage
    {
        FolderStore()  : PropertyStorage ("DeadMansPedalTest") {}

        juce::File getSettingsFolder() override  { return folder; }

        juce::File folder = quellmark::testing::createTemporaryFolder ("pedal");
    };

    struct CapturingLogger : public juce::Logger
    {
        CapturingLogger()   { juce::Logger::setCurrentLogger (this); }
        ~CapturingLogger() override  { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& message) override  { lines.add (message); }

        juce::StringArray lines;
    };
}

TEST (DeadMansPedal, GuardKeepsTheMessageOnlyWhileItLives)
{
    FolderStore store;
    const auto file = getDeadMansPedalFile (store);
    EXPECT_EQ (file, store.folder.getChildFile ("deadMansPedal"));

    file.replaceWithText ("an older and much longer message that must go");
    const juce::String message (juce::CharPointer_UTF8 ("\xc3\x96" "ffne MIDI-Ger\xc3\xa4t \"Keys\""));

    {
        DeadMansPedalGuard guard (store, message);

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_EQ (bytes, juce::MemoryBlock (message.toRawUTF8(), message.getNumBytesAsUTF8()))
            << "UTF-8, no byte-order mark";
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize()), message);
    }

    EXPECT_FALSE (file.exists());
}

TEST (DeadMansPedal, TakingTheMessageAtStartUp)
{
    FolderStore store;
    const auto file = getDeadMansPedalFile (store);
    CapturingLogger logger;

    EXPECT_EQ (takeDeadMansPedalMessage (store), "");
    EXPECT_TRUE (logger.lines.isEmpty());

    file.replaceWithText ("Starting the external engine");
    EXPECT_EQ (takeDeadMansPedalMessage (store), "Starting the external engine");
    EXPECT_EQ (logger.lines, juce::StringArray ("Starting the external engine"));
    EXPECT_FALSE (file.exists());

    // An empty file is left where it is; a folder of that name reads as empty.
    file.create();
    EXPECT_EQ (takeDeadMansPedalMessage (store), "");
    EXPECT_TRUE (file.existsAsFile());

    file.deleteFile();
    file.createDirectory();
    EXPECT_EQ (takeDeadMansPedalMessage (store), "");
    EXPECT_TRUE (file.isDirectory());
    EXPECT_EQ (logger.lines.size(), 1);
}
