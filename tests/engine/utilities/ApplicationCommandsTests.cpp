#include "engine/utilities/ApplicationCommands.h"

#include "engine/model/edit/EditInsertPoint.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimecodeDisplayFormat.h"
#include "engine/playback/TransportControl.h"
#include "engine/selection/Clipboard.h"
#include "tests/engine/model/edit/RegionEditTestEdit.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/identifiers/TransportIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    struct ApplicationCommandsTests  : public ::testing::Test
    {
        ApplicationCommandsTests()
        {
            if (auto clipboard = Clipboard::getInstance())
                clipboard->clear();
        }

        TransportControl& transport()           { return t.edit->getTransport(); }
        double playHead()                       { return transport().getPosition().inUnits(); }
        void setPlayHead (double s)             { transport().setPosition (TimePosition::fromUnits (s)); }

        quellmark::testing::RegionEditTestEdit t;
    };
}

TEST_F (ApplicationCommandsTests, CopyingOrPastingNothingIsReportedOnlyWhenThePasteFindsNoTarget)
{
    ApplicationCommands::copySelectedItems();
    EXPECT_TRUE (t.ui.infoMessages.isEmpty());

    ApplicationCommands::pasteClipboardIntoFocusedTarget();
    EXPECT_EQ (t.ui.warningMessages, juce::StringArray ("No suitable target for pasting the items on the clipboard!"));
}

TEST_F (ApplicationCommandsTests, WithNothingSelectedTheContentPastesItselfAtTheInsertPointAndFailuresAreShown)
{
    struct Content  : public Clipboard::ContentType
    {
        explicit Content (bool& r) : result (r) {}

        bool pasteIntoEdit (Edit&, EditInsertPoint&, SelectionManager*) const override
        {
            ++calls;
            return result;
        }

        bool& result;
        mutable int calls = 0;
    };

    bool pasteSucceeds = true;
    auto content = new Content (pasteSucceeds);
    Clipboard::getInstance()->setContent (std::unique_ptr<Clipboard::ContentType> (content));

    EditInsertPoint insertPoint (*t.edit);
    t.manager->insertPoint = &insertPoint;

    ApplicationCommands::pasteClipboardIntoFocusedTarget();
    EXPECT_EQ (content->calls, 1);
    EXPECT_TRUE (t.ui.warningMessages.isEmpty());

    pasteSucceeds = false;
    ApplicationCommands::pasteClipboardIntoFocusedTarget();
    EXPECT_EQ (content->calls, 2);
    EXPECT_EQ (t.ui.warningMessages, juce::StringArray ("No suitable target for pasting the items on the clipboard!"));

    t.manager->insertPoint = nullptr;
    Clipboard::getInstance()->clear();
}

TEST_F (ApplicationCommandsTests, MovingToStartOrEndGoesToTheSelectionFirstThenToTheEdit)
{
    t.addClip ("A", 4.0, 6.0);
    t.addClip ("D", 20.0, 30.0);

    setPlayHead (10.0);
    ApplicationCommands::moveTransportToStart();
    EXPECT_EQ (playHead(), 0.0);    // nothing selected

    t.manager->select (t.audioTrack ("A").getClips().getFirst());

    struct Case { double from; bool toStart; double expected; };

    const Case cases[] = {
        { 10.0, true,  4.0 },
        { 4.0,  true,  0.0 },       // the second press
        { 1.0,  true,  0.0 },       // already before the selection
        { 1.0,  false, 6.0 },
        { 6.0,  false, 30.0 },      // the second press goes to the edit's length
        { 10.0, false, 30.0 },      // already after the selection
    };

    for (auto& c : cases)
    {
        setPlayHead (c.from);

        if (c.toStart)
            ApplicationCommands::moveTransportToStart();
        else
            ApplicationCommands::moveTransportToEnd();

        EXPECT_EQ (playHead(), c.expected) << c.from << (c.toStart ? " to start" : " to end");
    }
}

TEST_F (ApplicationCommandsTests, RecordStartsWhenStoppedAndStopsKeepingTheTakeWhenRecording)
{
    ApplicationCommands::record();
    EXPECT_TRUE (transport().isRecording());
    EXPECT_FALSE ((bool) transport().state[IDs::allowRecordingIfNoInputsArmed]);

    ApplicationCommands::record();
    EXPECT_FALSE (transport().isRecording());
    EXPECT_FALSE ((bool) transport().state[IDs::discardRecordings]);

    ApplicationCommands::stopRecordingAndRestart();     // only while recording
    EXPECT_FALSE (transport().isRecording());

    ApplicationCommands::startStopPlayback();
    EXPECT_TRUE (transport().isPlaying());
    ApplicationCommands::startStopPlayback();
    EXPECT_FALSE (transport().isPlaying());
}

TEST_F (ApplicationCommandsTests, TogglesFlipTheirSettingAndTheTimecodeFormatCycles)
{
    const bool loop = transport().looping.get(), snap = transport().snapToTimecode.get();
    ApplicationCommands::toggleLoop();
    ApplicationCommands::toggleSnap();
    EXPECT_NE (transport().looping.get(), loop);
    EXPECT_NE (transport().snapToTimecode.get(), snap);

    ApplicationCommands::toggleClick();
    EXPECT_TRUE ((bool) t.edit->state.getChildWithName (IDs::CLICKTRACK)[IDs::active]);

    ApplicationCommands::togglePunch();
    ApplicationCommands::toggleEndToEnd();
    EXPECT_TRUE ((bool) transport().state[IDs::recordPunchInOut]);
    EXPECT_FALSE ((bool) transport().state.getProperty (IDs::endToEnd, true));

    juce::StringArray formats;

    for (int i = 0; i < 5; ++i)
    {
        ApplicationCommands::cycleTimecodeFormat();
        formats.add (t.edit->state[IDs::timecodeFormat].toString());
    }

    EXPECT_EQ (formats.joinIntoString (" "), "fps24 fps25 fps30 seconds beats");
}

TEST_F (ApplicationCommandsTests, TheMarkedRegionIsCutFromSelectedClipsAndSplitsHappenAtTheCursor)
{
    auto clip = t.addClip ("A", 2.0, 10.0);
    t.addClip ("D", 2.0, 10.0);
    t.manager->select (clip);
    // The marked range is read in ascending order.
    transport().state.setProperty (IDs::loopPoint1, 6.0, nullptr);
    transport().state.setProperty (IDs::loopPoint2, 4.0, nullptr);

    ApplicationCommands::deleteMarkedRegionOfSelectedClips();
    EXPECT_EQ (t.clipRanges ("A"), "2..4 6..10");
    EXPECT_EQ (t.clipRanges ("D"), "2..10");    // not selected

    t.manager->select (t.audioTrack ("D").getClips().getFirst());
    setPlayHead (5.0);
    ApplicationCommands::splitClips();
    EXPECT_EQ (t.clipRanges ("D"), "2..5 5..10");
    EXPECT_EQ (t.manager->getNumObjectsSelected(), 2);
}

TEST_F (ApplicationCommandsTests, TempoChangesAreInsertedOnTheBeatUntilThereAreTooMany)
{
    auto& tempos = t.edit->getTempoSequence();
    setPlayHead (2.1);   // beat 4.2 at 120 bpm

    ApplicationCommands::insertTempoChangeAtCursor();
    ASSERT_EQ (tempos.getNumTempos(), 2);
    EXPECT_EQ (tempos.getTempo (1)->startBeat.get(), BeatPosition::fromUnits (4.0));
    EXPECT_EQ (t.manager->getSelectedObject (0), tempos.getTempo (1));

    while (tempos.getNumTempos() < 128)
        tempos.insertTempo (BeatPosition::fromUnits (100.0 + tempos.getNumTempos()), 120.0, 1.0f, nullptr);

    ApplicationCommands::insertTempoChangeAtCursor();
    EXPECT_EQ (tempos.getNumTempos(), 128);
    EXPECT_EQ (t.ui.alerts, juce::StringArray ("Can't insert tempo: There are already too many tempos in this edit!"));
}
