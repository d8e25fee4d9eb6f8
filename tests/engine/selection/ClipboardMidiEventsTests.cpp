#include "engine/midi/MidiControllerEvent.h"
#include "engine/midi/MidiList.h"
#include "engine/midi/MidiNote.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/selection/ClipboardMidiEvents.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        BeatPosition beat (double b)        { return BeatPosition::fromUnits (b); }
        TimePosition seconds (double s)     { return TimePosition::fromUnits (s); }

        struct MidiEventPaste  : public ::testing::Test
        {
            MidiEventPaste()
            {
                testing::runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); });
                edit->ensureNumberOfAudioTracks (1);

                // 120 bpm: the clip covers beats 0 to 8.
                clip = insertMIDIClip (*getFirstAudioTrack (*edit), "clip", { seconds (0.0), seconds (4.0) });
            }

            juce::Array<double> noteStarts() const
            {
                juce::Array<double> starts;

                for (auto* n : clip->getSequence().getNotes())
                    starts.add (n->getStartBeat().inUnits());

                return starts;
            }

            juce::StringArray controllers() const
            {
                juce::StringArray result;

                for (auto* e : clip->getSequence().getControllerEvents())
                    result.add (juce::String (e->getType()) + "@" + juce::String (e->getBeatPosition().inUnits()));

                return result;
            }

            testing::TestEngine testEngine;
            std::unique_ptr<Edit> edit = testEngine.createEdit();
            MidiClip* clip = nullptr;

            const Clipboard::MIDIEvents notes { { MidiNote::createNote (60, beat (5.0), BeatDuration::fromUnits (0.5), 100, 0),
                                                  MidiNote::createNote (62, beat (6.0), BeatDuration::fromUnits (0.5), 100, 0) },
                                                {} };
        };
    }

    TEST_F (MidiEventPaste, NotesGoAfterTheSelectionOrAtTheCursor)
    {
        ASSERT_NE (clip, nullptr);

        auto pasted = notes.pasteNotesIntoClip (*clip, {}, seconds (1.0), nullptr);
        ASSERT_EQ (pasted.size(), 2);
        EXPECT_EQ (noteStarts(), (juce::Array<double> { 2.0, 3.0 }));

        // A selected note ending at beat 8 wins over the cursor.
        auto selected = clip->getSequence().addNote (40, beat (7.0), BeatDuration::fromUnits (1.0), 100, 0, nullptr);
        pasted = notes.pasteNotesIntoClip (*clip, { selected }, seconds (1.0), nullptr);
        EXPECT_TRUE (pasted.isEmpty());     // beat 8 is the clip's end: outside

        selected->setStartAndLength (beat (5.0), BeatDuration::fromUnits (1.0), nullptr);
        pasted = notes.pasteNotesIntoClip (*clip, { selected }, seconds (1.0), nullptr);
        EXPECT_EQ (pasted.size(), 2);
        EXPECT_DOUBLE_EQ (pasted[0]->getStartBeat().inUnits(), 6.0);
        EXPECT_DOUBLE_EQ (pasted[1]->getStartBeat().inUnits(), 7.0);

        // The snap function decides the shift; the stored notes never move.
        pasted = notes.pasteNotesIntoClip (*clip, {}, seconds (1.0), [] (BeatDuration) { return BeatDuration::fromUnits (-4.0); });
        EXPECT_DOUBLE_EQ (pasted[0]->getStartBeat().inUnits(), 1.0);
        EXPECT_DOUBLE_EQ (notes.notes[0][IDs::b], 5.0);

        EXPECT_TRUE (notes.pasteNotesIntoClip (*clip, {}, seconds (-1.0), nullptr).isEmpty());
        EXPECT_TRUE (notes.pasteNotesIntoClip (*clip, {}, seconds (3.9999), nullptr).isEmpty());
    }

    TEST_F (MidiEventPaste, ControllersReplaceTheirTypeAndFollowTheShownLane)
    {
        const Clipboard::MIDIEvents volume ({}, { MidiControllerEvent::createControllerEvent (beat (1.0), 7, 10),
                                                  MidiControllerEvent::createControllerEvent (beat (2.0), 7, 20) });
        auto& list = clip->getSequence();
        list.addControllerEvent (beat (3.5), 10, 64, nullptr);     // in the pasted range, same type once converted
        list.addControllerEvent (beat (3.5), 1, 64, nullptr);      // other type: stays

        auto pasted = volume.pasteControllersIntoClip (*clip, {}, {}, seconds (1.5), nullptr, 10);
        ASSERT_EQ (pasted.size(), 2);
        EXPECT_EQ (controllers(), juce::StringArray ({ "10@3", "1@3.5", "10@4" }));

        // Copied with notes, the events keep their own type.
        const Clipboard::MIDIEvents withNotes ({ MidiNote::createNote (60, beat (1.0), BeatDuration::fromUnits (1.0), 100, 0) },
                                               { MidiControllerEvent::createControllerEvent (beat (1.0), 7, 10) });
        pasted = withNotes.pasteControllersIntoClip (*clip, {}, {}, seconds (0.0), nullptr, 10);
        ASSERT_EQ (pasted.size(), 1);
        EXPECT_EQ (pasted[0]->getType(), 7);

        // With events of the same type selected, the paste starts a beat after the last of them.
        auto* lastOfType = list.getControllerEvents().getLast();
        ASSERT_EQ (lastOfType->getType(), 10);
        pasted = volume.pasteControllersIntoClip (*clip, {}, { lastOfType }, seconds (0.0), nullptr, 10);
        ASSERT_EQ (pasted.size(), 2);
        EXPECT_DOUBLE_EQ (pasted[0]->getBeatPosition().inUnits(), 5.0);
    }
}
