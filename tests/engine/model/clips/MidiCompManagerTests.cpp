#include "engine/midi/MidiControllerEvent.h"
#include "engine/midi/MidiNote.h"
#include "engine/midi/MidiSysexEvent.h"
#include "engine/model/clips/MidiCompManager.h"
#include "tests/engine/model/clips/CompTestEdit.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::CompTestEdit;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    BeatPosition beat (double b)        { return BeatPosition::fromUnits (b); }
    BeatDuration beats (double b)       { return BeatDuration::fromUnits (b); }

    struct Note
    {
        int pitch;
        double start, length;
        bool operator== (const Note& o) const   { return pitch == o.pitch && start == o.start && length == o.length; }
    };

    std::ostream& operator<< (std::ostream& os, const Note& n)
    {
        return os << n.pitch << "@" << n.start << "+" << n.length;
    }

    std::vector<Note> notesOf (const MidiList& list)
    {
        std::vector<Note> notes;

        for (auto* n : list.getNotes())
            notes.push_back ({ n->getNoteNumber(), n->getStartBeat().inUnits(), n->getLengthBeats().inUnits() });

        return notes;
    }

    std::vector<double> controllerBeats (const MidiList& list)
    {
        std::vector<double> result;

        for (auto* e : list.getControllerEvents())
            result.push_back (e->getBeatPosition().inUnits());

        return result;
    }
}

//==============================================================================
TEST (MidiCompManager, KeepsOneTakeStatePerTakeList)
{
    CompTestEdit edit;
    auto& clip = edit.addMidiClipWithTakes (3);
    clip.getTake (2)->setComp (true);

    juce::ValueTree comps (IDs::COMPS);

    for (int i = 0; i < 5; ++i)
        comps.appendChild (juce::ValueTree (IDs::TAKE), nullptr);

    comps.getChild (0).setProperty (IDs::isComp, false, nullptr);
    clip.state.appendChild (comps, nullptr);

    auto& manager = clip.getCompManager();

    EXPECT_EQ (manager.getTakeListTree(), comps);
    EXPECT_EQ (comps.getNumChildren(), 3);
    EXPECT_FALSE (manager.isTakeAComp (0));
    EXPECT_EQ (manager.countNonCompTakes(), 3);     // the existing states are kept as they are

    auto& second = edit.addMidiClipWithTakes (3);
    second.getTake (2)->setComp (true);
    auto& secondManager = second.getCompManager();

    EXPECT_EQ (secondManager.getTakeListTree().getNumChildren(), 3);
    EXPECT_EQ (secondManager.countNonCompTakes(), 2);
    EXPECT_EQ (secondManager.getTakeListTree().getChild (2)[IDs::isComp].toString(), "1");
}

TEST (MidiCompManager, TakeLengthsAreTheTakesLastBeatOrTheLoop)
{
    CompTestEdit edit;
    auto& clip = edit.addMidiClipWithTakes (2);
    clip.getTake (0)->addNote (60, beat (1), beats (2), 100, 0, nullptr);
    clip.getTake (1)->addNote (60, beat (4), beats (2), 100, 0, nullptr);
    auto& manager = clip.getCompManager();

    EXPECT_DOUBLE_EQ (manager.getTakeContentLength (0), 3.0);
    EXPECT_DOUBLE_EQ (manager.getTakeContentLength (1), 6.0);
    EXPECT_DOUBLE_EQ (manager.getTakeContentLength (5), 0.0);
    EXPECT_DOUBLE_EQ (manager.getMaxTakeLength(), 6.0);
    EXPECT_NE (manager.getTakeHashSeed (0), manager.getTakeHashSeed (1));

    const auto seedBefore = manager.getTakeHashSeed (0);
    clip.setLoopRangeBeats ({ beat (1), beat (3) });

    EXPECT_DOUBLE_EQ (manager.getTakeContentLength (1), 2.0);
    EXPECT_DOUBLE_EQ (manager.getMaxTakeLength(), 2.0);      // re-read when the loop changed
    EXPECT_NE (manager.getTakeHashSeed (0), seedBefore);
}

TEST (MidiCompManager, AddNewCompAppendsAnEmptyCompTake)
{
    CompTestEdit edit;
    auto& clip = edit.addMidiClipWithTakes (2);
    clip.getTake (1)->addNote (60, beat (0), beats (6), 100, 0, nullptr);
    auto& manager = clip.getCompManager();

    auto comp = manager.addNewComp();

    EXPECT_EQ (clip.getNumTakes (true), 3);
    EXPECT_EQ (clip.getCurrentTake(), 2);
    EXPECT_TRUE (clip.getTake (2)->isComp());
    EXPECT_EQ (manager.getTakeListTree().getChild (2), comp);
    EXPECT_TRUE (manager.isTakeAComp (2));
    ASSERT_EQ (comp.getNumChildren(), 1);
    EXPECT_EQ ((int) comp.getChild (0)[IDs::takeIndex], -1);
    EXPECT_DOUBLE_EQ ((double) comp.getChild (0)[IDs::endTime], 6.0);
}

TEST (MidiCompManager, CompTakesEachSectionsEventsFromItsTake)
{
    CompTestEdit edit;
    auto& clip = edit.addMidiClipWithTakes (2);
    auto& take0 = *clip.getTake (0);
    auto& take1 = *clip.getTake (1);

    take0.addNote (60, beat (0), beats (4), 90, 0, nullptr);                // cut at the edge at 2
    take0.addControllerEvent (beat (0), 7, 10 * 128, nullptr);              // at the comp's start: not copied
    take0.addControllerEvent (beat (2), 7, 20 * 128, nullptr);              // on the edge: the earlier section's
    take0.addSysexEvent (juce::MidiMessage::createSysExMessage ("\x01\x02", 2), beat (2), nullptr);

    take1.addNote (61, beat (0), beats (2), 100, 0, nullptr);               // ends where its section starts
    take1.addNote (62, beat (1), beats (2), 100, 0, nullptr);
    take1.addNote (64, beat (3), beats (2), 100, 0, nullptr);
    take1.addControllerEvent (beat (2), 7, 30 * 128, nullptr);              // on the edge: not this section's
    take1.addControllerEvent (beat (3), 7, 40 * 128, nullptr);

    auto& manager = clip.getCompManager();
    runDispatchLoopUntil ([&] { return ! edit.edit->isPlaybackRestartPending(); });

    manager.insertSection (0, 2.0);
    manager.insertSection (1, 4.0);
    manager.triggerCompRender();

    EXPECT_TRUE (edit.edit->isPlaybackRestartPending());
    ASSERT_EQ (clip.getCurrentTake(), 2);
    auto& comp = *clip.getTake (2);

    EXPECT_EQ (notesOf (comp), (std::vector<Note> { { 60, 0.0, 2.0 }, { 62, 2.0, 1.0 }, { 64, 3.0, 1.0 } }));
    EXPECT_EQ (comp.getNotes().getFirst()->getVelocity(), 90);
    EXPECT_EQ (controllerBeats (comp), (std::vector<double> { 2.0, 3.0 }));
    EXPECT_EQ (comp.getControllerEvents().getFirst()->getControllerValue(), 20 * 128);
    ASSERT_EQ (comp.getSysexEvents().size(), 1);
    EXPECT_DOUBLE_EQ (comp.getSysexEvents().getFirst()->getBeatPosition().inUnits(), 2.0);
    EXPECT_TRUE (comp.isComp());
    EXPECT_EQ (manager.getRenderedHash(), manager.computeCompHash (2));

    // The takes are left as they were.
    EXPECT_EQ (take0.getNotes().size(), 1);
    EXPECT_EQ (take1.getNotes().size(), 3);
}

TEST (MidiCompManager, ACompThatPlaysNothingIsEmpty)
{
    CompTestEdit edit;
    auto& clip = edit.addMidiClipWithTakes (2);
    clip.getTake (0)->addNote (60, beat (0), beats (4), 100, 0, nullptr);
    auto& manager = clip.getCompManager();

    manager.addNewComp();
    auto& comp = *clip.getTake (2);
    comp.addNote (70, beat (1), beats (1), 100, 0, nullptr);

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return comp.isEmpty(); }));
    EXPECT_TRUE (comp.isComp());

    // An unchanged comp is not built again.
    comp.addNote (70, beat (1), beats (1), 100, 0, nullptr);
    manager.triggerCompRender();
    EXPECT_EQ (comp.getNotes().size(), 1);
}

TEST (MidiCompManager, ALoopingClipIsCompedFromItsLoopedTakes)
{
    CompTestEdit edit;
    auto& clip = edit.addMidiClipWithTakes (2);
    clip.getTake (0)->addNote (59, beat (0.5), beats (0.5), 100, 0, nullptr);    // before the loop: never plays
    clip.getTake (0)->addNote (60, beat (2.5), beats (0.5), 100, 0, nullptr);
    clip.getTake (1)->addNote (62, beat (3.5), beats (0.5), 100, 0, nullptr);
    clip.setLoopRangeBeats ({ beat (2), beat (4) });

    auto& manager = clip.getCompManager();
    manager.insertSection (0, 1.0);
    manager.getActiveTakeState().getChild (1).setProperty (IDs::takeIndex, 1, nullptr);    // the rest of the loop
    auto& comp = *clip.getTake (2);

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return comp.getNotes().size() == 2; }));
    EXPECT_EQ (notesOf (comp), (std::vector<Note> { { 60, 2.5, 0.5 }, { 62, 3.5, 0.5 } }));
}

TEST (MidiCompManager, AMissingCompTreeIsReported)
{
    CompTestEdit edit;
    auto& clip = edit.addMidiClipWithTakes (2);
    clip.getTake (0)->addNote (60, beat (0), beats (4), 100, 0, nullptr);
    auto& manager = clip.getCompManager();

    manager.createComp ({});

    EXPECT_TRUE (edit.ui.warningMessages.contains ("There was a problem creating the MIDI comp"));
    EXPECT_EQ (clip.getTake (0)->getNotes().size(), 1);
}

TEST (MidiCompManager, FlattenKeepsTheCompAsTheOnlyTakeOnceConfirmed)
{
    for (bool confirmed : { false, true })
    {
        CompTestEdit edit;
        edit.ui.okAnswer = confirmed;
        auto& clip = edit.addMidiClipWithTakes (2);
        clip.getTake (0)->addNote (60, beat (0), beats (4), 100, 0, nullptr);

        auto& manager = clip.getCompManager();
        manager.insertSection (0, 2.0);
        manager.triggerCompRender();
        manager.activateTake (0);

        manager.flattenComp (2, false);

        EXPECT_EQ (edit.ui.getQuestionTexts(), juce::StringArray ("Delete Unused Takes: This will permanently delete all unused MIDI takes in this clip."));
        EXPECT_EQ (clip.getCurrentTake(), confirmed ? 0 : 2);

        if (confirmed)
        {
            EXPECT_FALSE (clip.hasAnyTakes());
            EXPECT_FALSE (clip.state.getChildWithName (IDs::COMPS).isValid());
            EXPECT_FALSE (clip.getSequence().isComp());
            EXPECT_EQ (notesOf (clip.getSequence()), (std::vector<Note> { { 60, 0.0, 2.0 } }));
        }
        else
        {
            EXPECT_EQ (clip.getNumTakes (true), 3);
        }
    }
}
