#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::TestEngine;
using quellmark::testing::runDispatchLoopFor;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    struct EditChangeTracking  : public ::testing::Test
    {
        void SetUp() override
        {
            edit = fixture.createEdit();
            ASSERT_TRUE (runDispatchLoopUntil ([this] { return ! edit->isPlaybackRestartPending(); }));
        }

        /** A node of the given type in the edit's state, away from any track, so that
            no model object is made for it. */
        juce::ValueTree addLooseNode (const juce::Identifier& type)
        {
            juce::ValueTree holder ("HOLDER"), node (type);
            holder.appendChild (node, nullptr);
            edit->state.appendChild (holder, nullptr);
            EXPECT_TRUE (runDispatchLoopUntil ([this] { return ! edit->isPlaybackRestartPending(); }));
            return node;
        }

        int numUndoSteps()
        {
            auto& um = edit->getUndoManager();
            int n = 0;

            while (um.canUndo() && um.undo())
                ++n;

            return n;
        }

        TestEngine fixture;
        std::unique_ptr<Edit> edit;
    };
}

TEST_F (EditChangeTracking, OnlyChangesThatAffectPlaybackRestartIt)
{
    struct Case { juce::Identifier type, property; bool restarts; };

    const Case cases[] =
    {
        { IDs::TRACK,       IDs::name,          false },
        { IDs::TRACK,       IDs::process,       true },
        { IDs::NOTE,        IDs::c,             false },
        { IDs::NOTE,        IDs::v,             true },
        { IDs::AUDIOCLIP,   IDs::start,         true },
        { IDs::MARKERCLIP,  IDs::start,         false },
        { IDs::MIDICLIP,    IDs::name,          false },
        { IDs::PLUGIN,      IDs::busNum,        true },
        { IDs::PLUGIN,      IDs::name,          false },
        { IDs::WARPMARKER,  IDs::warpTime,      true },
        { IDs::TIMESIG,     IDs::numerator,     true },
    };

    for (auto& c : cases)
    {
        auto node = addLooseNode (c.type);
        node.setProperty (c.property, 1.5, nullptr);
        EXPECT_EQ (edit->isPlaybackRestartPending(), c.restarts) << c.type.toString() << "." << c.property.toString();
        EXPECT_TRUE (runDispatchLoopUntil ([this] { return ! edit->isPlaybackRestartPending(); }));
    }
}

TEST_F (EditChangeTracking, AnEditThatNeverPlaysLiveKeepsTheRequestAndStopsItsTimer)
{
    auto rendering = fixture.createEdit (juce::ValueTree (IDs::EDIT), Edit::roleRendering);
    rendering->restartPlayback();
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! rendering->isTimerRunning(); }));
    EXPECT_TRUE (rendering->isPlaybackRestartPending());
}

TEST_F (EditChangeTracking, ChangesGroupIntoOneUndoStepWhileABlockerLives)
{
    auto& um = edit->getUndoManager();
    auto newTransactionStarted = [&] { return um.getNumActionsInCurrentTransaction() == 0; };

    edit->state.setProperty ("a", 1, &um);
    ASSERT_TRUE (runDispatchLoopUntil (newTransactionStarted));
    edit->state.setProperty ("b", 1, &um);
    ASSERT_TRUE (runDispatchLoopUntil (newTransactionStarted));
    EXPECT_EQ (numUndoSteps(), 2);

    {
        Edit::UndoTransactionBlocker blocker (*edit);
        edit->state.setProperty ("c", 1, &um);
        runDispatchLoopFor (600);
        EXPECT_FALSE (newTransactionStarted());
        edit->state.setProperty ("d", 1, &um);
    }

    ASSERT_TRUE (runDispatchLoopUntil (newTransactionStarted));
    EXPECT_EQ (numUndoSteps(), 1);
    EXPECT_FALSE (edit->state.hasProperty ("c"));
}

TEST_F (EditChangeTracking, UndoableChangesMarkTheEditChangedUntilItIsReset)
{
    auto& um = edit->getUndoManager();
    edit->state.setProperty (IDs::lastSignificantChange, "0", nullptr);
    edit->resetChangedStatus();
    ASSERT_FALSE (edit->hasChanged());

    edit->state.setProperty ("a", 1, &um);
    ASSERT_TRUE (runDispatchLoopUntil ([this] { return edit->state[IDs::lastSignificantChange] != juce::var ("0"); }));
    EXPECT_TRUE (edit->hasChanged());
    const auto stamp = edit->state[IDs::lastSignificantChange].toString();
    EXPECT_NE (stamp, "0");
    EXPECT_EQ (stamp, stamp.toLowerCase());
    EXPECT_GT (stamp.getHexValue64(), 0);

    // The notice still pending from this change must not raise the flag after a reset.
    edit->state.setProperty ("b", 1, &um);
    edit->resetChangedStatus();
    runDispatchLoopFor (50);
    EXPECT_FALSE (edit->hasChanged());

    edit->undoOrRedo (true);
    EXPECT_FALSE (edit->state.hasProperty ("b"));
    edit->undoOrRedo (false);
    EXPECT_TRUE (edit->state.hasProperty ("b"));
}

TEST_F (EditChangeTracking, ChangesMadeAsLoadingEndsDoNotCountAsTheUsers)
{
    auto loaded = fixture.createEditWith ({ .waitUntilLoaded = false });
    ASSERT_TRUE (loaded->isChangeResetPending());

    // A late loading step changes the state after the edit was built.
    loaded->state.setProperty ("lateLoadingStep", 1, nullptr);
    ASSERT_TRUE (loaded->hasChanged());

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! loaded->isChangeResetPending(); }, 5000));
    EXPECT_FALSE (loaded->hasChanged());

    loaded->state.setProperty ("usersChange", 1, nullptr);
    EXPECT_TRUE (loaded->hasChanged());
}
