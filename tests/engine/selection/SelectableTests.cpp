#include "engine/selection/SelectableUpdateTimer.h"
#include "tests/common/TestHelpers.h"
#include "tests/engine/selection/SelectionTestObjects.h"

#include <gtest/gtest.h>

#include <thread>

namespace quellmark::testing
{
    using engine::Selectable;
    using engine::SelectableUpdateTimer;

    class SelectableTest  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            SelectableUpdateTimer::createInstanceIfNeeded();
        }

        // Change notices go out in one pass for the whole process, so once a fresh
        // object's notice has arrived, every notice triggered before it has been handled.
        void flushChangeNotices()
        {
            juce::StringArray sentinelLog;
            LoggingSelectable sentinel (sentinelLog, "sentinel");
            LoggingListener listener (sentinelLog, "flush");
            sentinel.addSelectableListener (&listener);
            sentinel.changed();
            ASSERT_TRUE (runDispatchLoopUntil ([&] { return sentinelLog.contains ("flush heard change of sentinel"); }));
            sentinel.removeSelectableListener (&listener);
        }

        juce::StringArray log;
    };

    TEST_F (SelectableTest, ChangesAreCoalescedIntoOneCallPerListenerInRegistrationOrder)
    {
        LoggingSelectable clip (log, "clip");
        LoggingListener first (log, "first"), second (log, "second");
        clip.addSelectableListener (&first);
        clip.addSelectableListener (&second);
        clip.addSelectableListener (&first);   // no duplicates
        clip.addSelectableListener (nullptr);  // ignored

        clip.changed();
        clip.changed();
        std::thread ([&clip] { clip.changed(); }).join();

        flushChangeNotices();
        EXPECT_EQ (log, juce::StringArray ("first heard change of clip", "second heard change of clip"));

        log.clear();
        clip.changed();
        flushChangeNotices();
        EXPECT_EQ (log.size(), 2) << "a later change is delivered again";

        clip.removeSelectableListener (&first);
        clip.removeSelectableListener (&second);
    }

    TEST_F (SelectableTest, ChangesThatNobodyCanHearAreDropped)
    {
        LoggingListener listener (log, "listener");

        {
            // A change made with no listener leaves nothing for a listener added later.
            LoggingSelectable quiet (log, "quiet");
            quiet.changed();
            quiet.addSelectableListener (&listener);
            flushChangeNotices();
            EXPECT_FALSE (log.contains ("listener heard change of quiet"));
            quiet.removeSelectableListener (&listener);
        }

        log.clear();

        {
            // An object deleted before the notice goes out produces none.
            auto doomed = std::make_unique<LoggingSelectable> (log, "doomed");
            doomed->addSelectableListener (&listener);
            doomed->changed();
            doomed.reset();
        }

        flushChangeNotices();
        EXPECT_EQ (log, juce::StringArray ("listener heard deletion of doomed", "doomed about to be deleted"));
    }

    TEST_F (SelectableTest, ListenersChangingThingsDuringTheCallbacks)
    {
        LoggingSelectable clip (log, "clip"), track (log, "track");
        LoggingListener remover (log, "remover"), removed (log, "removed"), last (log, "last");

        // A listener removed by an earlier one is not called for this change.
        remover.onChanged = [&] (Selectable* s) { s->removeSelectableListener (&removed); };
        clip.addSelectableListener (&remover);
        clip.addSelectableListener (&removed);
        clip.addSelectableListener (&last);

        // A listener that deletes its object ends that object's callbacks, not the others'.
        auto doomed = std::make_unique<LoggingSelectable> (log, "doomed");
        LoggingListener killer (log, "killer"), afterKiller (log, "afterKiller");
        killer.onChanged = [&] (Selectable*) { doomed.reset(); };
        doomed->addSelectableListener (&killer);
        doomed->addSelectableListener (&afterKiller);
        track.addSelectableListener (&last);

        clip.changed();
        doomed->changed();
        track.changed();
        flushChangeNotices();

        EXPECT_TRUE (log.contains ("remover heard change of clip"));
        EXPECT_FALSE (log.contains ("removed heard change of clip"));
        EXPECT_TRUE (log.contains ("last heard change of clip"));
        EXPECT_TRUE (log.contains ("killer heard change of doomed"));
        EXPECT_FALSE (log.contains ("afterKiller heard change of doomed"));
        EXPECT_TRUE (log.contains ("afterKiller heard deletion of doomed")) << "still told of the deletion itself";
        EXPECT_TRUE (log.contains ("last heard change of track"));

        clip.removeSelectableListener (&remover);
        clip.removeSelectableListener (&last);
        track.removeSelectableListener (&last);
    }

    TEST_F (SelectableTest, DeletionIsAnnouncedOnceAndOnlyWhileTheObjectIsWhole)
    {
        LoggingListener listener (log, "listener");

        auto clip = std::make_unique<LoggingSelectable> (log, "clip");
        const juce::WeakReference<Selectable> weakClip (clip.get());
        clip->addSelectableListener (&listener);
        EXPECT_TRUE (SelectableUpdateTimer::isSelectableValid (clip.get()));

        clip->notifyListenersOfDeletion();
        EXPECT_FALSE (SelectableUpdateTimer::isSelectableValid (clip.get()));
        clip->notifyListenersOfDeletion();
        clip.reset();

        EXPECT_EQ (log, juce::StringArray ("listener heard deletion of clip", "clip about to be deleted"));
        EXPECT_EQ (weakClip.get(), nullptr);

        // Without the derived class's call, the base still leaves the live set and
        // clears weak references, but tells no listener.
        log.clear();
        auto careless = std::make_unique<LoggingSelectable> (log, "careless", false);
        const juce::WeakReference<Selectable> weakCareless (careless.get());
        careless->addSelectableListener (&listener);
        const Selectable* address = careless.get();
        careless.reset();

        EXPECT_TRUE (log.isEmpty());
        EXPECT_EQ (weakCareless.get(), nullptr);
        EXPECT_FALSE (SelectableUpdateTimer::isSelectableValid (address));
    }

    TEST_F (SelectableTest, ObjectsMadeWhileNoTimerExistsAreNeverLive)
    {
        EXPECT_FALSE (SelectableUpdateTimer::isSelectableValid (nullptr));

        // What the shutdown sweep does; the timer's clean-up clears the process-wide pointer.
        std::unique_ptr<SelectableUpdateTimer> (SelectableUpdateTimer::getInstance()).reset();
        ASSERT_EQ (SelectableUpdateTimer::getInstance(), nullptr);

        LoggingListener listener (log, "listener");

        {
            LoggingSelectable orphan (log, "orphan");
            orphan.addSelectableListener (&listener);
            orphan.changed();

            SelectableUpdateTimer::createInstanceIfNeeded();
            EXPECT_FALSE (SelectableUpdateTimer::isSelectableValid (&orphan));

            LoggingSelectable registered (log, "registered");
            EXPECT_TRUE (SelectableUpdateTimer::isSelectableValid (&registered));
        }

        EXPECT_TRUE (log.contains ("listener heard deletion of orphan"));
        EXPECT_FALSE (log.contains ("listener heard change of orphan"));
    }
}
