#include "engine/midi/MidiList.h"
#include "engine/midi/SelectedMidiEvents.h"
#include "engine/selection/SelectionManager.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/GrooveTemplate.h"
#include "engine/model/edit/GrooveTemplateManager.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    BeatPosition beat (double b)        { return BeatPosition::fromUnits (b); }
    BeatDuration beats (double b)       { return BeatDuration::fromUnits (b); }

    using TimeBase = MidiList::TimeBase;

    struct Event
    {
        double time;
        juce::MidiMessage message;
    };

    std::vector<Event> eventsOf (const juce::MidiMessageSequence& seq)
    {
        std::vector<Event> events;

        for (auto* e : seq)
            events.push_back ({ e->message.getTimeStamp(), e->message });

        return events;
    }

    /** An edit at 120 bpm (half a second per beat) with one MIDI clip from 2 s to 4 s,
        that is from beat 4 to beat 8; its list's beat 0 lies at the clip's start. */
    struct PlaybackSequenceTest  : public ::testing::Test
    {
        void SetUp() override
        {
            clip = dynamic_cast<MidiClip*> (env.addClip (2.0, 4.0));
            ASSERT_NE (clip, nullptr);
            list.setMidiChannel (MidiChannel (1));
        }

        std::vector<Event> play (TimeBase timeBase, bool mpe = false)
        {
            return eventsOf (MidiList::createPlaybackSequence (list, *clip, timeBase, mpe));
        }

        quellmark::testing::TestEdit env;
        MidiClip* clip = nullptr;
        MidiList list;
    };
}

//==============================================================================
TEST_F (PlaybackSequenceTest, OverlappingNotesOfOneNumberShareOneNoteOff)
{
    list.addNote (60, beat (0.0), beats (2.0), 100, 0, nullptr);
    list.addNote (60, beat (1.0), beats (2.0), 0, 0, nullptr);

    const auto events = play (TimeBase::listBeats);
    ASSERT_EQ (events.size(), 3u);
    EXPECT_TRUE (events[0].message.isNoteOn());
    EXPECT_EQ (events[0].time, 0.0);
    EXPECT_EQ (events[1].time, 1.0);
    EXPECT_EQ (events[1].message.getRawData()[0], 0x90);    // velocity 0 stays a note-on
    EXPECT_EQ (events[1].message.getVelocity(), 0);
    EXPECT_TRUE (events[2].message.isNoteOff());
    EXPECT_EQ (events[2].time, 3.0);
}

TEST_F (PlaybackSequenceTest, ASilentOverlappingNoteLeavesNoNoteHanging)
{
    list.addNote (60, beat (0.0), beats (2.0), 100, 0, nullptr);
    list.addNote (60, beat (1.0), beats (2.0), 100, 0, nullptr)->setMute (true, nullptr);

    const auto events = play (TimeBase::listBeats);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_TRUE (events[0].message.isNoteOn());
    EXPECT_TRUE (events[1].message.isNoteOff());
    EXPECT_EQ (events[1].time, 2.0);
}

TEST_F (PlaybackSequenceTest, NotesAreTimedInEachTimeBaseAndEndBeforeTheClipEnd)
{
    list.addNote (64, beat (1.0), beats (10.0), 90, 0, nullptr);   // runs past the clip's end at list beat 4
    list.addNote (65, beat (2.0), beats (1.0), 90, 0, nullptr);
    list.addNote (66, beat (3.0), beats (1.0), 90, 0, nullptr);
    list.getNotes()[2]->setMute (true, nullptr);

    const auto seconds = play (TimeBase::clipSeconds);
    ASSERT_EQ (seconds.size(), 4u);
    EXPECT_DOUBLE_EQ (seconds[0].time, 0.5);
    EXPECT_DOUBLE_EQ (seconds[1].time, 1.0);
    EXPECT_DOUBLE_EQ (seconds[2].time, 1.5 - 0.0001);
    EXPECT_TRUE (seconds[3].message.isNoteOff());
    EXPECT_EQ (seconds[3].message.getNoteNumber(), 64);
    EXPECT_DOUBLE_EQ (seconds[3].time, 2.0 - 0.0001);

    const auto clipBeats = play (TimeBase::clipBeats);
    ASSERT_EQ (clipBeats.size(), 4u);
    EXPECT_DOUBLE_EQ (clipBeats[0].time, 1.0);
    EXPECT_NEAR (clipBeats[3].time, 4.0 - 0.00001, 1e-9);
}

TEST_F (PlaybackSequenceTest, QuantisationMovesNoteStartsTowardsTheGrid)
{
    auto* note = list.addNote (60, beat (0.8), beats (1.0), 100, 0, nullptr);
    EXPECT_NEAR (note->getQuantisedStartInClip (*clip).inUnits(), 0.8, 1e-9);

    QuantisationType halfWayToBeats;
    halfWayToBeats.typeName = "1 beat";
    halfWayToBeats.amount = 0.5f;
    clip->setQuantisation (halfWayToBeats);
    EXPECT_NEAR (note->getQuantisedStartInClip (*clip).inUnits(), 0.9, 1e-9);
    EXPECT_NEAR (note->getQuantisedEndInClip (*clip).inUnits(), 1.9, 1e-9);

    const auto events = play (TimeBase::clipBeats);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_NEAR (events[0].time, 0.9, 1e-9);
}

TEST_F (PlaybackSequenceTest, ChasedControllersStartWithTheirLatestValueBeforeTheClip)
{
    // The clip starts 3 list beats in, so events before beat 2.5 lie before the window.
    clip->setOffset (TimeDuration::fromUnits (1.5));
    list.addControllerEvent (beat (0.0), 7, 10 * 128, nullptr);
    list.addControllerEvent (beat (1.0), 7, 90 * 128, nullptr);
    list.addControllerEvent (beat (0.5), 10, 20 * 128, nullptr);
    list.addControllerEvent (beat (4.0), 7, 50 * 128, nullptr);

    const auto events = play (TimeBase::clipSeconds);
    ASSERT_EQ (events.size(), 3u);

    EXPECT_EQ (events[0].message.getControllerNumber(), 10);
    EXPECT_EQ (events[0].message.getControllerValue(), 20);
    EXPECT_EQ (events[0].time, 0.0);
    EXPECT_EQ (events[1].message.getControllerNumber(), 7);
    EXPECT_EQ (events[1].message.getControllerValue(), 90);
    EXPECT_EQ (events[1].time, 0.0);
    EXPECT_EQ (events[2].message.getControllerValue(), 50);
    EXPECT_DOUBLE_EQ (events[2].time, 0.5);
}

TEST_F (PlaybackSequenceTest, ControllerTypesBecomeTheirMessages)
{
    list.setMidiChannel (MidiChannel (3));
    list.addControllerEvent (beat (1.0), MidiControllerEvent::programChangeType, 5 * 128, 2, nullptr);
    list.addControllerEvent (beat (2.0), MidiControllerEvent::pitchWheelType, 16383, nullptr);
    list.addControllerEvent (beat (3.0), MidiControllerEvent::aftertouchType, 40 * 128, 61, nullptr);

    auto events = play (TimeBase::listBeats);
    ASSERT_EQ (events.size(), 5u);
    EXPECT_TRUE (events[0].message.isControllerOfType (0));
    EXPECT_TRUE (events[1].message.isControllerOfType (32));
    EXPECT_EQ (events[1].message.getControllerValue(), 2);
    EXPECT_TRUE (events[2].message.isProgramChange());
    EXPECT_EQ (events[2].message.getProgramChangeNumber(), 5);
    EXPECT_EQ (events[2].message.getChannel(), 3);
    EXPECT_EQ (events[3].message.getPitchWheelValue(), 16383);
    EXPECT_TRUE (events[4].message.isAftertouch());
    EXPECT_EQ (events[4].message.getNoteNumber(), 61);

    clip->sendBankChange = false;
    events = play (TimeBase::listBeats);
    EXPECT_EQ (events.size(), 3u);
}

TEST_F (PlaybackSequenceTest, SysexIsSentFromTheWindowStartUpToItsEnd)
{
    // Half a beat of offset puts the window, in list beats, from 0 to 5.
    clip->setOffset (TimeDuration::fromUnits (0.25));
    list.addSysexEvent (juce::MidiMessage::createSysExMessage ("\x01", 1), beat (0.0), nullptr);
    list.addSysexEvent (juce::MidiMessage::createSysExMessage ("\x02", 1), beat (5.0), nullptr);
    list.addSysexEvent (juce::MidiMessage::createSysExMessage ("\x03", 1), beat (4.9), nullptr);

    const auto events = play (TimeBase::clipBeats);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].message.getSysExData()[0], 0x01);
    EXPECT_EQ (events[0].time, 0.0);
    EXPECT_EQ (events[1].message.getSysExData()[0], 0x03);
    EXPECT_NEAR (events[1].time, 4.4, 1e-9);
}

TEST_F (PlaybackSequenceTest, MPENotesSpreadOverMemberChannels)
{
    list.addNote (60, beat (0.0), beats (1.0), 0, 0, nullptr);
    list.addNote (64, beat (0.0), beats (1.0), 100, 0, nullptr);
    list.addNote (67, beat (0.0), beats (1.0), 100, 0, nullptr);
    list.addNote (64, beat (2.0), beats (1.0), 100, 0, nullptr);

    std::vector<std::pair<int, int>> noteOns;   // note, channel

    for (auto& e : play (TimeBase::listBeats, true))
    {
        if (e.message.isNoteOn())
        {
            noteOns.push_back ({ e.message.getNoteNumber(), e.message.getChannel() });

            if (e.message.getNoteNumber() == 60)
            {
                EXPECT_EQ (e.message.getVelocity(), 1);
            }
        }
    }

    EXPECT_EQ (noteOns, (std::vector<std::pair<int, int>> { { 60, 2 }, { 64, 3 }, { 67, 4 }, { 64, 3 } }));
}

TEST_F (PlaybackSequenceTest, MPENotesShareTheNearestChannelWhenAllAreBusy)
{
    for (int i = 0; i < 15; ++i)
        list.addNote (40 + i * 2, beat (0.0), beats (4.0), 100, 0, nullptr);

    list.addNote (45, beat (1.0), beats (1.0), 100, 0, nullptr);

    int channel = 0;

    for (auto& e : play (TimeBase::listBeats, true))
        if (e.message.isNoteOn() && e.message.getNoteNumber() == 45)
            channel = e.message.getChannel();

    // 44 (slot 3, channel 4) and 46 (channel 5) are equally near: the first wins.
    EXPECT_EQ (channel, 4);
}

TEST_F (PlaybackSequenceTest, MPEExpressionIsSentWithTheNote)
{
    struct Case { double bend; int wheel; };
    const Case cases[] = { { 48.0, 16383 }, { -48.0, 0 }, { 0.0, 8192 }, { 60.0, 16383 } };

    for (auto c : cases)
    {
        list.clear (nullptr);
        auto* note = list.addNote (60, beat (0.0), beats (1.0), 100, 0, nullptr);
        note->state.setProperty (IDs::bend, c.bend, nullptr);
        note->state.setProperty (IDs::pres, 0.5, nullptr);
        note->state.appendChild (juce::ValueTree (IDs::PITCHBEND, { { IDs::b, 0.5 }, { IDs::v, -48.0 } }), nullptr);
        note->state.appendChild (juce::ValueTree (IDs::TIMBRE, { { IDs::b, 2.0 }, { IDs::v, 1.0 } }), nullptr);   // after the end

        const auto events = play (TimeBase::listBeats, true);
        ASSERT_EQ (events.size(), 6u);
        EXPECT_EQ (events[0].message.getPitchWheelValue(), c.wheel) << c.bend;
        EXPECT_EQ (events[1].message.getChannelPressureValue(), 64);
        EXPECT_TRUE (events[2].message.isControllerOfType (74));
        EXPECT_EQ (events[2].message.getControllerValue(), 64);
        EXPECT_TRUE (events[3].message.isNoteOn());
        EXPECT_EQ (events[4].time, 0.5);
        EXPECT_EQ (events[4].message.getPitchWheelValue(), 0);
        EXPECT_TRUE (events[5].message.isNoteOff());
    }
}

TEST_F (PlaybackSequenceTest, OnlySelectedNotesPlayWhileASelectionIsRendered)
{
    auto& sequence = clip->getSequence();
    auto* first = sequence.addNote (60, beat (0.0), beats (1.0), 100, 0, nullptr);
    sequence.addNote (62, beat (1.0), beats (1.0), 100, 0, nullptr);

    SelectionManager manager (env.engine);
    SelectedMidiEvents selection (juce::Array<MidiClip*> { clip });
    selection.setSelected (&manager, juce::Array<MidiNote*> { first }, false);
    clip->selectedEventsToRender = &selection;

    auto events = eventsOf (MidiList::createPlaybackSequence (sequence, *clip, TimeBase::listBeats, false));
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].message.getNoteNumber(), 60);

    clip->selectedEventsToRender = nullptr;
    events = eventsOf (MidiList::createPlaybackSequence (sequence, *clip, TimeBase::listBeats, false));
    EXPECT_EQ (events.size(), 4u);
}

TEST_F (PlaybackSequenceTest, UndoingAnAddedNoteTakesItOutOfTheSelection)
{
    auto& um = env.edit->getUndoManager();
    auto& sequence = clip->getSequence();
    auto* kept = sequence.addNote (60, beat (0.0), beats (1.0), 100, 0, &um);
    um.beginNewTransaction();
    auto* added = sequence.addNote (62, beat (1.0), beats (1.0), 100, 0, &um);

    SelectionManager manager (env.engine);
    SelectedMidiEvents selection (juce::Array<MidiClip*> { clip });
    selection.setSelected (&manager, juce::Array<MidiNote*> { kept, added }, false);
    ASSERT_TRUE (selection.isSelected (added));

    um.undo();
    EXPECT_EQ (sequence.getNotes().size(), 1);
    EXPECT_EQ (selection.selectedNotes, juce::Array<MidiNote*> { kept });
}

TEST_F (PlaybackSequenceTest, TheClipsGrooveMovesNoteStartsAndEnds)
{
    // Clip beat 0 is edit beat 4; this swing moves the off-beat 4.5 to 4.665.
    GrooveTemplate swing;
    swing.setName ("Test Swing");
    swing.numberOfNotes = 2;
    swing.shifts.addArray ({ 0.0f, 0.66f });
    env.engine.getGrooveTemplateManager().storeTemplate (-1, swing);
    clip->setGrooveTemplate ("Test Swing");

    list.addNote (60, beat (0.5), beats (0.5), 100, 0, nullptr);
    list.addNote (62, beat (1.0), beats (1.0), 100, 0, nullptr);

    const struct { TimeBase timeBase; double secondsPerUnit; double offBeat; } cases[] =
    {
        { TimeBase::clipBeats,   1.0, 0.665 },
        { TimeBase::clipSeconds, 0.5, 0.665 },
        { TimeBase::listBeats,   1.0, 0.5 }     // the list's own beats are never moved
    };

    for (auto& c : cases)
    {
        const auto events = play (c.timeBase);
        ASSERT_EQ (events.size(), 4u);
        EXPECT_NEAR (events[0].time, c.offBeat * c.secondsPerUnit, 1e-6) << (int) c.timeBase;
        EXPECT_NEAR (events[1].time, 1.0 * c.secondsPerUnit, 1e-3) << (int) c.timeBase;    // its end, on the beat
        EXPECT_NEAR (events[2].time, 1.0 * c.secondsPerUnit, 1e-3) << (int) c.timeBase;
    }

    // A groove whose shifts are all 0, or one the engine doesn't know, moves nothing.
    for (auto name : { "No Such Groove", "" })
    {
        clip->setGrooveTemplate (name);
        EXPECT_NEAR (play (TimeBase::clipBeats)[0].time, 0.5, 1e-9) << name;
    }
}
