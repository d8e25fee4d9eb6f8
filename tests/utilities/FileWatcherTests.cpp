#include <gtest/gtest.h>
#include "tests/common/TestHelpers.h"
#include "utilities/FileSystemWatcher.h"
#include "utilities/FileWatcher.h"

using namespace quellmark_utilities;
using quellmark::testing::createTemporaryFolder;
using quellmark::testing::runDispatchLoopFor;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    using Event = FileSystemWatcher::FileSystemEvent;

    // Keeps every delivery apart: a delivery starts with folderChanged.
    struct RecordingListener  : public FileSystemWatcher::Listener
    {
        struct Delivery
        {
            juce::File folder;
            std::vector<std::pair<juce::String, Event>> events;
        };

        void folderChanged (const juce::File& folder) override
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            deliveries.push_back ({ folder, {} });
        }

        void fileChanged (const juce::File& file, Event event) override
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            EXPECT_FALSE (deliveries.empty()) << "a file change came before its folder change";

            if (! deliveries.empty())
                deliveries.back().events.push_back ({ file.getFullPathName(), event });
        }

        std::vector<std::pair<juce::String, Event>> getAllEvents() const
        {
            std::vector<std::pair<juce::String, Event>> all;

            for (auto& d : deliveries)
                all.insert (all.end(), d.events.begin(), d.events.end());

            return all;
        }

        int indexOf (const juce::File& file, Event event) const
        {
            const auto all = getAllEvents();

            for (size_t i = 0; i < all.size(); ++i)
                if (all[i].first == file.getFullPathName() && all[i].second == event)
                    return (int) i;

            return -1;
        }

        bool waitFor (const juce::File& file, Event event)
        {
            return runDispatchLoopUntil ([&] { return indexOf (file, event) >= 0; });
        }

        std::vector<Delivery> deliveries;
    };

    // A watcher on one folder; the listener outlives the watcher.
    struct WatchedFolder
    {
        explicit WatchedFolder (const juce::File& f)  : folder (f)
        {
            watcher.addListener (&listener);
            watcher.addFolder (folder);
        }

        juce::File folder;
        RecordingListener listener;
        FileSystemWatcher watcher;
    };

    void expectNoRepeatsWithinADelivery (const RecordingListener& listener)
    {
        for (auto& d : listener.deliveries)
            for (size_t i = 0; i < d.events.size(); ++i)
                for (size_t j = i + 1; j < d.events.size(); ++j)
                    EXPECT_FALSE (d.events[i] == d.events[j]) << d.events[i].first;
    }
}

TEST (FileSystemWatcher, ReportsCreatedUpdatedAndDeletedFiles)
{
    WatchedFolder watched (createTemporaryFolder ("watched"));
    auto& listener = watched.listener;

    auto file = watched.folder.getChildFile ("notes.txt");
    ASSERT_TRUE (file.create());
    ASSERT_TRUE (listener.waitFor (file, Event::fileCreated));

    // Two saves before the message loop runs again.
    ASSERT_TRUE (file.appendText ("one"));
    ASSERT_TRUE (file.appendText ("two"));
    ASSERT_TRUE (listener.waitFor (file, Event::fileUpdated));

    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (listener.waitFor (file, Event::fileDeleted));

    EXPECT_LT (listener.indexOf (file, Event::fileCreated), listener.indexOf (file, Event::fileUpdated));
    EXPECT_LT (listener.indexOf (file, Event::fileUpdated), listener.indexOf (file, Event::fileDeleted));

    for (auto& d : listener.deliveries)
        EXPECT_EQ (d.folder, watched.folder);

    expectNoRepeatsWithinADelivery (listener);
}

TEST (FileSystemWatcher, RenameGivesOldNameThenNewName)
{
    auto folder = createTemporaryFolder ("watched");
    auto oldFile = folder.getChildFile ("before.txt");
    auto newFile = folder.getChildFile ("after.txt");
    ASSERT_TRUE (oldFile.replaceWithText ("x"));

    WatchedFolder watched (folder);
    auto& listener = watched.listener;

    ASSERT_TRUE (oldFile.moveFileTo (newFile));
    ASSERT_TRUE (listener.waitFor (newFile, Event::fileRenamedNewName));

    const auto oldIndex = listener.indexOf (oldFile, Event::fileRenamedOldName);
    EXPECT_GE (oldIndex, 0);
    EXPECT_LT (oldIndex, listener.indexOf (newFile, Event::fileRenamedNewName));
}

TEST (FileSystemWatcher, ChangesBelowTheFolderCarryTheirFullPath)
{
    auto folder = createTemporaryFolder ("watched");
    auto existing = folder.getChildFile ("a/b");
    ASSERT_TRUE (existing.createDirectory());

    WatchedFolder watched (folder);
    auto& listener = watched.listener;

    auto deepFile = existing.getChildFile ("deep.txt");
    ASSERT_TRUE (deepFile.create());
    ASSERT_TRUE (listener.waitFor (deepFile, Event::fileCreated));

    // A folder made while watching is watched too, including what was put in it at once.
    auto newFolder = folder.getChildFile ("new");
    ASSERT_TRUE (newFolder.createDirectory());
    auto early = newFolder.getChildFile ("early.txt");
    ASSERT_TRUE (early.create());
    ASSERT_TRUE (listener.waitFor (early, Event::fileCreated));

    // (getChildFile would take a name starting with "~" for a path in the home folder.)
    auto late = juce::File (newFolder.getFullPathName() + "/~late.txt");
    ASSERT_TRUE (late.create());
    ASSERT_TRUE (listener.waitFor (late, Event::fileCreated));

    // A folder moved out of the watched one is no longer reported.
    auto outside = createTemporaryFolder ("outside").getChildFile ("moved");
    ASSERT_TRUE (newFolder.moveFileTo (outside));
    ASSERT_TRUE (listener.waitFor (newFolder, Event::fileRenamedOldName));
    ASSERT_TRUE (outside.getChildFile ("gone.txt").create());
    ASSERT_TRUE (deepFile.appendText ("marker"));
    ASSERT_TRUE (listener.waitFor (deepFile, Event::fileUpdated));

    for (auto& e : listener.getAllEvents())
        EXPECT_FALSE (e.first.contains ("gone.txt")) << e.first;
}

TEST (FileSystemWatcher, MissingFolderAndDestroyedWatcherReportNothing)
{
    auto parent = createTemporaryFolder ("parent");
    auto missing = parent.getChildFile ("missing");
    auto present = createTemporaryFolder ("present");

    RecordingListener listener;

    {
        FileSystemWatcher watcher;
        watcher.addListener (&listener);
        watcher.addFolder (missing);
        watcher.addFolder (present);

        ASSERT_TRUE (missing.createDirectory());
        ASSERT_TRUE (missing.getChildFile ("late.txt").create());

        // Changes still waiting for delivery are dropped with the watcher.
        ASSERT_TRUE (present.getChildFile ("pending.txt").create());
    }

    runDispatchLoopFor (300);
    EXPECT_TRUE (listener.deliveries.empty());
}

TEST (FileWatcher, ReportsOnlyAModificationTimeMovingForward)
{
    struct Counter  : public FileWatcher::Listener
    {
        void fileChanged() override     { ++count; }
        int count = 0;
    };

    auto file = createTemporaryFolder ("polled").getChildFile ("settings.xml");
    ASSERT_TRUE (file.replaceWithText ("a"));
    const auto now = juce::Time::getCurrentTime();

    Counter counter;
    FileWatcher watcher (file);
    watcher.addListener (&counter);

    ASSERT_TRUE (file.setLastModificationTime (now + juce::RelativeTime::seconds (10)));
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return counter.count == 1; }));
    EXPECT_EQ (watcher.getLastModified(), FileWatcher::getLastWriteTime (file));

    ASSERT_TRUE (file.setLastModificationTime (now - juce::RelativeTime::seconds (10)));
    runDispatchLoopFor (1300);
    ASSERT_TRUE (file.deleteFile());
    runDispatchLoopFor (1300);
    EXPECT_EQ (counter.count, 1);

    ASSERT_TRUE (file.replaceWithText ("b"));
    ASSERT_TRUE (file.setLastModificationTime (now + juce::RelativeTime::seconds (20)));
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return counter.count == 2; }));

    watcher.removeListener (&counter);
}
