#include "engine/midi/MidiList.h"
#include "engine/midi/SelectedMidiEvents.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/TimecodeSnapType.h"
#include "engine/selection/SelectionManager.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

namespace quellmark::engine
{
    namespace
    {
        BeatPosition beat (double b)        { return BeatPosition::fromUnits (b); }
        BeatDuration beats (double b)       { return BeatDuration::fromUnits (b); }
        TimeDuration secs (double s)        { return TimeDuration::fromUnits (s); }

        struct CountingListener  : public juce::ChangeListener
        {
            void changeListenerCallback (juce::ChangeBroadcaster*) override    { ++count; }
            int count = 0;
        };

        /** Three MIDI clips at 120 beats per minute: a (0 to 8 s) and b (10 to 18 s)
            are the editor's clips, c (20 to 28 s) is not. */
        struct Fixture
        {
            Fixture()
            {
                for (double start : { 0.0, 10.0, 20.0 })
                {
                    auto* clip = dynamic_cast<MidiClip*> (env.addClip (start, start + 8.0));
                    jassert (clip != nullptr);
                    clip->state.appendChild (MidiList::createMidiList(), nullptr);
                    midiClips.add (clip);
                }

                selection = std::make_unique<SelectedMidiEvents> (juce::Array<MidiClip*> { midiClips[0], midiClips[1] });
                selection->addChangeListener (&listener);
                env.edit->getUndoManager().clearUndoHistory();
            }

            ~Fixture()
            {
                selection.reset();
            }

            MidiList& list (int clip)      { return midiClips[clip]->getSequence(); }

            MidiNote* note (int clip, int pitch, double start, double length = 1.0)
            {
                return list (clip).addNote (pitch, beat (start), beats (length), 100, 0, &env.edit->getUndoManager());
            }

            MidiControllerEvent* controller (int clip, double b)
            {
                return list (clip).addControllerEvent (beat (b), 7, 64 * 128, &env.edit->getUndoManager());
            }

            /** The change messages sent since the last call. */
            int notifications()
            {
                selection->dispatchPendingMessages();
                return std::exchange (listener.count, 0);
            }

            testing::TestEdit env;
            juce::Array<MidiClip*> midiClips;
            SelectionManager manager { env.engine };
            CountingListener listener;
            std::unique_ptr<SelectedMidiEvents> selection;
        };
    }

    TEST (SelectedMidiEvents, SelectionRules)
    {
        Fixture f;
        auto& sel = *f.selection;
        auto* a1 = f.note (0, 60, 0);
        auto* a2 = f.note (0, 62, 1);
        auto* b1 = f.note (1, 64, 0);
        auto* c1 = f.note (2, 65, 0);
        auto* ctrl = f.controller (0, 2);

        EXPECT_EQ (sel.getSelectableDescription(), "MIDI Events");
        EXPECT_EQ (sel.clipForEvent (b1), f.midiClips[1]);
        EXPECT_EQ (sel.clipForEvent (c1), nullptr);

        sel.setSelected (&f.manager, { a1, a2, c1, nullptr }, false);
        EXPECT_EQ (sel.selectedNotes, (juce::Array<MidiNote*> { a1, a2 }));
        EXPECT_TRUE (f.manager.isSelected (&sel));
        EXPECT_TRUE (sel.isSelected (a1));
        EXPECT_FALSE (sel.isSelected (b1));
        EXPECT_GT (f.notifications(), 0);

        // The same tree is never selected twice, but the add still notifies.
        sel.addSelectedEvent (a1, true);
        EXPECT_EQ (sel.selectedNotes.size(), 2);
        EXPECT_GT (f.notifications(), 0);

        // One kind at a time.
        sel.addSelectedEvent (ctrl, true);
        EXPECT_TRUE (sel.selectedNotes.isEmpty());
        EXPECT_EQ (sel.selectedControllers.size(), 1);
        sel.addSelectedEvent (b1, true);
        EXPECT_TRUE (sel.selectedControllers.isEmpty());
        EXPECT_EQ (sel.selectedNotes, (juce::Array<MidiNote*> { b1 }));
        f.notifications();

        // An event of no clip empties the kind without a word.
        sel.addSelectedEvent (c1, false);
        EXPECT_TRUE (sel.selectedNotes.isEmpty());
        EXPECT_EQ (f.notifications(), 0);

        // No event and no adding: empty, notify and leave the manager.
        sel.setSelected (&f.manager, { a1 }, false);
        EXPECT_TRUE (f.manager.isSelected (&sel));
        sel.addSelectedEvent (static_cast<MidiNote*> (nullptr), false);
        EXPECT_TRUE (sel.selectedNotes.isEmpty());
        EXPECT_FALSE (f.manager.isSelected (&sel));
        EXPECT_GT (f.notifications(), 0);

        // Outside every manager nothing counts as selected.
        sel.addSelectedEvent (a1, false);
        EXPECT_EQ (sel.selectedNotes.size(), 1);
        EXPECT_FALSE (sel.isSelected (a1));

        // Removing: an unselected event still notifies; the last one leaves the managers.
        sel.setSelected (&f.manager, { a1, a2 }, false);
        f.notifications();
        sel.removeSelectedEvent (b1);
        EXPECT_GT (f.notifications(), 0);
        sel.removeSelectedEvent (a1);
        EXPECT_TRUE (f.manager.isSelected (&sel));
        sel.removeSelectedEvent (a2);
        EXPECT_FALSE (f.manager.isSelected (&sel));

        // Deselecting empties; an empty object leaves a manager as soon as it joins.
        sel.setSelected (&f.manager, { a1 }, false);
        f.manager.deselectAll();
        EXPECT_TRUE (sel.selectedNotes.isEmpty());
        f.manager.select (&sel);
        EXPECT_FALSE (f.manager.isSelected (&sel));

        // Dropping a clip drops its events, quietly.
        sel.setSelected (&f.manager, { a1, b1 }, false);
        f.notifications();
        sel.setClips ({ f.midiClips[0] });
        EXPECT_EQ (sel.selectedNotes, (juce::Array<MidiNote*> { a1 }));
        EXPECT_EQ (f.notifications(), 0);

        // Sysex and controllers may keep the other kinds when asked.
        auto* sysex = f.list (0).addSysexEvent (juce::MidiMessage::createSysExMessage ("\x01", 1), beat (1), nullptr);
        sel.setSelected (&f.manager, juce::Array<MidiSysexEvent*> { sysex }, false, true);
        EXPECT_EQ (sel.selectedNotes.size(), 1);
        EXPECT_EQ (sel.selectedSysex.size(), 1);
        sel.setSelected (&f.manager, juce::Array<MidiControllerEvent*> { ctrl }, false, false);
        EXPECT_TRUE (sel.selectedNotes.isEmpty());
        EXPECT_TRUE (sel.selectedSysex.isEmpty());
        EXPECT_TRUE (sel.isSelected (ctrl));
    }

    TEST (SelectedMidiEvents, EventsRemovedFromTheirListLeaveTheSelection)
    {
        Fixture f;
        auto& um = f.env.edit->getUndoManager();
        auto* kept = f.note (0, 60, 0.0);
        um.beginNewTransaction();
        auto* gone = f.note (0, 61, 1.0);

        f.selection->setSelected (&f.manager, { kept, gone }, false);
        ASSERT_TRUE (um.undo());
        EXPECT_EQ (f.selection->selectedNotes, (juce::Array<MidiNote*> { kept }));
    }

    TEST (SelectedMidiEvents, EventsOfAListThatGoesLeaveTheSelection)
    {
        Fixture f;
        auto& um = f.env.edit->getUndoManager();
        auto* kept = f.note (1, 60, 0.0);
        auto* gone = f.note (0, 61, 1.0);
        f.selection->setSelected (&f.manager, { kept, gone }, false);
        ASSERT_EQ (f.selection->selectedNotes.size(), 2);

        // A list that leaves its clip is deleted with every event in it.
        um.beginNewTransaction();
        f.midiClips[0]->state.removeChild (f.list (0).state, &um);
        EXPECT_EQ (f.selection->selectedNotes, (juce::Array<MidiNote*> { kept }));
    }

    TEST (SelectedMidiEvents, ADeletedClipLeavesTheSelectionWithItsEvents)
    {
        Fixture f;
        auto* kept = f.note (1, 60, 0.0);
        auto* gone = f.note (0, 61, 1.0);
        f.selection->setSelected (&f.manager, { kept, gone }, false);

        auto& um = f.env.edit->getUndoManager();
        um.beginNewTransaction();
        juce::WeakReference<Selectable> deletedClip (f.midiClips[0]);
        f.midiClips[0]->removeFromParent();
        ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return deletedClip == nullptr; }));

        EXPECT_EQ (f.selection->clips, (juce::Array<MidiClip*> { f.midiClips[1] }));
        EXPECT_EQ (f.selection->selectedNotes, (juce::Array<MidiNote*> { kept }));

        // The selection goes on working with the clip that is left.
        auto* added = f.note (1, 62, 2.0);
        f.selection->setSelected (&f.manager, { added }, true);
        EXPECT_EQ (f.selection->selectedNotes.size(), 2);
    }

    TEST (SelectedMidiEvents, MoveEventsTransposesAndShiftsByTime)
    {
        Fixture f;
        auto& sel = *f.selection;
        auto* high = f.note (0, 125, 0.0, 1.0);
        auto* other = f.note (1, 60, 1.0, 1.0);
        auto* sysex = f.list (0).addSysexEvent (juce::MidiMessage::createSysExMessage ("\x01", 1), beat (3), nullptr);

        sel.setSelected (&f.manager, { high, other }, false);
        f.env.edit->getUndoManager().beginNewTransaction();     // the undo below takes back only the move
        sel.moveEvents (secs (1.0), secs (0.5), 5);

        EXPECT_EQ (high->getNoteNumber(), 127);
        EXPECT_EQ (other->getNoteNumber(), 65);
        EXPECT_NEAR (high->getStartBeat().inUnits(), 2.0, 1e-9);     // 1 s at 120 bpm
        EXPECT_NEAR (high->getLengthBeats().inUnits(), 2.0, 1e-9);   // plus 0.5 s
        EXPECT_NEAR (other->getStartBeat().inUnits(), 3.0, 1e-9);

        EXPECT_TRUE (f.env.edit->getUndoManager().undo());
        EXPECT_EQ (high->getNoteNumber(), 125);
        EXPECT_NEAR (high->getStartBeat().inUnits(), 0.0, 1e-9);

        sel.setSelected (&f.manager, juce::Array<MidiSysexEvent*> { sysex }, false, false);
        sel.moveEvents (secs (-1.0), {}, 0);
        EXPECT_NEAR (sysex->getBeatPosition().inUnits(), 1.0, 1e-9);
    }

    TEST (SelectedMidiEvents, MovingControllersCarriesTheDataBetweenThem)
    {
        Fixture f;
        auto& sel = *f.selection;
        auto* first = f.controller (0, 2);       // 1 s
        auto* between = f.controller (0, 4);     // 2 s, not selected
        auto* last = f.controller (0, 6);        // 3 s
        f.controller (0, 8);                     // 4 s, not selected: gets replaced
        f.controller (0, 12);                    // 6 s, outside everything

        sel.setSelected (&f.manager, juce::Array<MidiControllerEvent*> { first, last }, false, false);
        sel.moveEvents (secs (1.0), {}, 0);

        juce::Array<double> remaining;

        for (auto* c : f.list (0).getControllerEvents())
            remaining.add (c->getBeatPosition().inUnits());

        EXPECT_EQ (remaining, (juce::Array<double> { 4.0, 6.0, 8.0, 12.0 }));
        EXPECT_DOUBLE_EQ (first->getBeatPosition().inUnits(), 4.0);
        EXPECT_DOUBLE_EQ (between->getBeatPosition().inUnits(), 6.0);
        EXPECT_DOUBLE_EQ (last->getBeatPosition().inUnits(), 8.0);
    }

    TEST (SelectedMidiEvents, MoveControllerDataCanLeaveCopies)
    {
        Fixture f;
        f.controller (0, 0);
        f.controller (0, 1);

        SelectedMidiEvents::moveControllerData ({ f.midiClips[0] }, nullptr, beats (8.0),
                                                TimePosition(), TimePosition::fromUnits (1.0), true);

        juce::Array<double> remaining;

        for (auto* c : f.list (0).getControllerEvents())
            remaining.add (c->getBeatPosition().inUnits());

        EXPECT_EQ (remaining, (juce::Array<double> { 0.0, 1.0, 8.0, 9.0 }));
    }

    TEST (SelectedMidiEvents, NudgeMovesToTheNeighbouringGridLine)
    {
        Fixture f;
        auto& sel = *f.selection;
        auto* n = f.note (0, 60, 2.0);
        auto* follower = f.note (0, 62, 2.5);
        const TimecodeSnapType oneBeat { TimecodeType::barsBeats, 9 };

        sel.setSelected (&f.manager, { n, follower }, false);

        sel.nudge (oneBeat, 1, 0);
        EXPECT_NEAR (n->getStartBeat().inUnits(), 3.0, 1e-9);
        EXPECT_NEAR (follower->getStartBeat().inUnits(), 3.5, 1e-9);

        sel.nudge (oneBeat, -1, 0);
        sel.nudge (oneBeat, -1, 0);
        EXPECT_NEAR (n->getStartBeat().inUnits(), 1.0, 1e-9);
        EXPECT_NEAR (follower->getStartBeat().inUnits(), 1.5, 1e-9);

        auto* bottom = f.note (0, 0, 6.0);
        sel.setSelected (&f.manager, { bottom }, false);
        f.env.edit->getUndoManager().clearUndoHistory();
        sel.nudge (oneBeat, 0, -1);
        EXPECT_EQ (bottom->getNoteNumber(), 0);
        EXPECT_FALSE (f.env.edit->getUndoManager().canUndo());

        sel.nudge (oneBeat, 0, 3);
        EXPECT_EQ (bottom->getNoteNumber(), 3);
    }
}
