#include "engine/midi/MidiList.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/GrooveTemplate.h"
#include "engine/model/edit/GrooveTemplateManager.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "tests/common/TestEngine.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::TestEdit;

// The fixture's edit runs at 120 bpm: one beat is half a second.
namespace
{
    BeatPosition beat (double b)        { return BeatPosition::fromUnits (b); }
    BeatDuration beats (double b)       { return BeatDuration::fromUnits (b); }

    MidiClip& addMidiClip (TestEdit& fixture, double startBeat, double endBeat, double offsetBeats = 0.0)
    {
        auto* clip = dynamic_cast<MidiClip*> (fixture.addClip (startBeat * 0.5, endBeat * 0.5, offsetBeats * 0.5));
        jassert (clip != nullptr);
        return *clip;
    }

    juce::Array<double> noteStarts (const MidiList& list)
    {
        juce::Array<double> starts;

        for (auto* n : list.getNotes())
            starts.add (n->getStartBeat().inUnits());

        return starts;
    }

    juce::MidiMessageSequence recordedNote (int pitch, int channel, double startSeconds, double endSeconds)
    {
        juce::MidiMessageSequence sequence;
        sequence.addEvent (juce::MidiMessage::noteOn (channel, pitch, (juce::uint8) 100), startSeconds);
        sequence.addEvent (juce::MidiMessage::noteOff (channel, pitch), endSeconds);
        sequence.updateMatchedPairs();
        return sequence;
    }

    juce::Array<AudioTrack*> audioTracksOf (Edit& edit)
    {
        juce::Array<AudioTrack*> tracks;

        for (auto* t : getAllTracks (edit))
            if (auto* at = dynamic_cast<AudioTrack*> (t))
                tracks.add (at);

        return tracks;
    }

    /** A clip with the given number of takes, take i holding one note of pitch 60 + i. */
    MidiClip& addClipWithTakes (TestEdit& fixture, int numTakes)
    {
        auto& clip = addMidiClip (fixture, 0, 4);
        clip.getSequence().addNote (60, beat (0), beats (1), 100, 0, nullptr);

        for (int i = 1; i < numTakes; ++i)
        {
            auto recording = recordedNote (60 + i, 1, 0.0, 0.5);
            clip.addTake (recording, 0);
        }

        return clip;
    }
}

//==============================================================================
TEST (MidiClip, LoopedSequenceRepeatsTheLoopRangeOverTheClip)
{
    struct Case
    {
        const char* what;
        double loopStart, loopLength, clipLength, offset;
        juce::Array<double> starts, lengths;
        juce::Array<double> expectedStarts, expectedLengths;
    };

    const Case cases[] =
    {
        { "note at the loop end is not played", 0, 2, 4, 0,
          { 0, 1, 1.5, 2 }, { 0.25, 0.25, 0.25, 0.25 },
          { 0, 1, 1.5, 2, 3, 3.5 }, { 0.25, 0.25, 0.25, 0.25, 0.25, 0.25 } },
        { "notes on the same beat", 0, 2, 4, 0,
          { 0, 1, 1, 2 }, { 0.25, 0.25, 0.25, 0.25 },
          { 0, 1, 1, 2, 3, 3 }, { 0.25, 0.25, 0.25, 0.25, 0.25, 0.25 } },
        { "note reaching into the loop is cut at each repetition start", 1, 2, 4, 0,
          { 0.5 }, { 1 },
          { 0, 2 }, { 0.5, 0.5 } },
        { "note crossing the loop end is cut there", 1, 2, 4, 0,
          { 2.5 }, { 2 },
          { 1.5, 3.5 }, { 0.5, 0.5 } },
        { "offset adds repetitions", 0, 2, 4, 1,
          { 0 }, { 0.5 },
          { 0, 2, 4 }, { 0.5, 0.5, 0.5 } },
    };

    for (const auto& c : cases)
    {
        TestEdit fixture;
        auto& clip = addMidiClip (fixture, 0, c.clipLength, c.offset);

        for (int i = 0; i < c.starts.size(); ++i)
            clip.getSequence().addNote (60, beat (c.starts[i]), beats (c.lengths[i]), 100, 0, nullptr);

        clip.setLoopRangeBeats ({ beat (c.loopStart), beats (c.loopLength) });
        auto looped = MidiClip::createLoopedSequence (clip, clip.getSequence());

        juce::Array<double> lengths;

        for (auto* n : looped->getNotes())
            lengths.add (n->getLengthBeats().inUnits());

        EXPECT_EQ (noteStarts (*looped), c.expectedStarts) << c.what;
        EXPECT_EQ (lengths, c.expectedLengths) << c.what;
    }
}

TEST (MidiClip, LoopedSequenceKeepsControllersInsideTheLoopRangeAndTheChannel)
{
    TestEdit fixture;
    auto& clip = addMidiClip (fixture, 0, 4);
    auto& sequence = clip.getSequence();
    sequence.setMidiChannel (MidiChannel (5));
    sequence.addControllerEvent (beat (1), 7, 10, nullptr);
    sequence.addControllerEvent (beat (3), 7, 20, nullptr);
    sequence.addControllerEvent (beat (0.5), 7, 30, nullptr);

    clip.setLoopRangeBeats ({ beat (1), beats (2) });
    auto looped = MidiClip::createLoopedSequence (clip, sequence);

    juce::Array<double> positions;

    for (auto* e : looped->getControllerEvents())
        positions.add (e->getBeatPosition().inUnits());

    EXPECT_EQ (positions, (juce::Array<double> { 0.0, 2.0 }));
    EXPECT_EQ (looped->getMidiChannel().getChannelNumber(), 5);
}

TEST (MidiClip, LoopedSequenceIsKeptUntilSomethingShapesIt)
{
    TestEdit fixture;
    auto& clip = addMidiClip (fixture, 0, 4);
    clip.getSequence().addNote (60, beat (0), beats (1), 100, 0, nullptr);

    EXPECT_EQ (&clip.getSequenceLooped(), &clip.getSequence());

    clip.setLoopRangeBeats ({ beat (0), beats (2) });
    auto first = clip.getSequenceLooped().state;
    EXPECT_NE (&clip.getSequenceLooped(), &clip.getSequence());
    EXPECT_EQ (clip.getSequenceLooped().state, first);

    clip.setGrooveStrength (0.5f);
    EXPECT_NE (clip.getSequenceLooped().state, first);

    first = clip.getSequenceLooped().state;
    clip.getSequence().addNote (62, beat (1), beats (0.5), 100, 0, nullptr);
    EXPECT_NE (clip.getSequenceLooped().state, first);
    EXPECT_EQ (noteStarts (clip.getSequenceLooped()), (juce::Array<double> { 0, 1, 2, 3 }));
}

//==============================================================================
TEST (MidiClip, LoopRangeEditing)
{
    TestEdit fixture;
    auto& clip = addMidiClip (fixture, 0, 4);

    clip.setSpeedRatio (2.0);
    clip.setLoopRangeBeats ({ beat (-1), beats (3) });
    EXPECT_EQ (clip.getLoopStartBeats(), beat (0));
    EXPECT_EQ (clip.getLoopLengthBeats(), beats (3));
    EXPECT_EQ (clip.getSpeedRatio(), 1.0);
    EXPECT_EQ (clip.getOriginalLength(), beats (4));
    EXPECT_DOUBLE_EQ (clip.getLoopLength().inUnits(), 1.5);

    auto& um = fixture.edit->getUndoManager();
    um.clearUndoHistory();
    clip.setLoopRangeBeats ({ beat (0), beats (3) });
    EXPECT_FALSE (um.canUndo()) << "the same range writes nothing";

    TestEdit other;
    auto& looped = addMidiClip (other, 0, 4);
    looped.setNumberOfLoops (3);
    EXPECT_EQ (looped.getLoopStartBeats(), beat (0));
    EXPECT_EQ (looped.getLoopLengthBeats(), beats (4));
    EXPECT_DOUBLE_EQ (looped.getPosition().getLength().inUnits(), 6.0);
    EXPECT_DOUBLE_EQ (looped.getPosition().getOffset().inUnits(), 0.0);

    looped.disableLooping();
    EXPECT_FALSE (looped.isLooping());
    EXPECT_DOUBLE_EQ (looped.getPosition().getLength().inUnits(), 2.0);
}

TEST (MidiClip, ExtendStartKeepsEventsAtTheirTime)
{
    TestEdit fixture;
    auto& clip = addMidiClip (fixture, 4, 8);
    clip.getSequence().addNote (60, beat (1), beats (1), 100, 0, nullptr);

    clip.extendStart (TimePosition::fromUnits (1.0));      // two beats earlier
    EXPECT_DOUBLE_EQ (clip.getPosition().getStart().inUnits(), 1.0);
    EXPECT_DOUBLE_EQ (clip.getPosition().getEnd().inUnits(), 4.0);
    EXPECT_EQ (noteStarts (clip.getSequence()), (juce::Array<double> { 3 }));

    clip.extendStart (TimePosition::fromUnits (2.0));      // later: only the start moves
    EXPECT_DOUBLE_EQ (clip.getPosition().getStart().inUnits(), 2.0);
    EXPECT_EQ (noteStarts (clip.getSequence()), (juce::Array<double> { 3 }));
}

//==============================================================================
TEST (MidiClip, RecordedPassesBecomeTakes)
{
    TestEdit fixture;
    auto& clip = addMidiClip (fixture, 0, 4);
    clip.getSequence().setMidiChannel (MidiChannel (3));
    EXPECT_FALSE (clip.hasAnyTakes());
    EXPECT_EQ (clip.getNumTakes (false), 0);

    auto recording = recordedNote (64, 1, 0.5, 1.0);
    clip.addTake (recording, 0);

    const auto takesState = clip.state.getChildWithName (IDs::TAKES);
    EXPECT_EQ (takesState.getNumChildren(), 2);
    EXPECT_FALSE (clip.state.getChildWithName (IDs::SEQUENCE).isValid());
    EXPECT_EQ ((int) clip.state[IDs::currentTake], 1);
    EXPECT_TRUE (clip.hasAnyTakes());
    EXPECT_EQ (clip.getNumTakes (false), 2);
    EXPECT_EQ (clip.getSequence().getMidiChannel().getChannelNumber(), 3);
    EXPECT_EQ (noteStarts (clip.getSequence()), (juce::Array<double> { 1 }));
    EXPECT_EQ (clip.getTakeDescriptions(), (juce::StringArray { "1. Take #1", "2. Take #2" }));

    auto more = recordedNote (65, 1, 0.0, 0.5);
    clip.addTake (more, 0);
    clip.getSequence().setComp (true);
    EXPECT_EQ (clip.getTakeDescriptions(), (juce::StringArray { "1. Take #1", "2. Take #2", "3. Comp #1" }));
    EXPECT_EQ (clip.getNumTakes (false), 2);
    EXPECT_EQ (clip.getNumTakes (true), 3);
    EXPECT_TRUE (clip.isCurrentTakeComp());
}

TEST (MidiClip, CurrentTakeStaysInsideTheTakes)
{
    TestEdit fixture;
    auto& clip = addClipWithTakes (fixture, 3);
    clip.setCurrentTake (0);

    for (int index : { -1, 3, 100 })
    {
        clip.setCurrentTake (index);
        EXPECT_EQ ((int) clip.state[IDs::currentTake], 0) << index;
    }

    // A stored index that names no take (a damaged or hand-edited file) reads as the
    // nearest take and changes nothing when the unused takes are cleared.
    for (auto [stored, expected] : { std::pair { 7, 2 }, std::pair { -3, 0 } })
    {
        clip.state.setProperty (IDs::currentTake, stored, nullptr);
        EXPECT_EQ (clip.getCurrentTake(), expected) << stored;
        EXPECT_EQ (clip.getSequence().getNotes().getFirst()->getNoteNumber(), 60 + expected) << stored;

        clip.clearTakes();
        EXPECT_EQ (clip.getNumTakes (true), 3) << stored;
    }
}

TEST (MidiClip, ClearingTakesKeepsThePlayingOneAndUndoes)
{
    TestEdit fixture;
    auto& clip = addClipWithTakes (fixture, 4);
    clip.state.addChild (juce::ValueTree (IDs::COMPS), -1, nullptr);
    clip.setCurrentTake (2);

    auto& um = fixture.edit->getUndoManager();
    um.beginNewTransaction();
    clip.clearTakes();

    EXPECT_FALSE (clip.state.getChildWithName (IDs::TAKES).isValid());
    EXPECT_FALSE (clip.state.getChildWithName (IDs::COMPS).isValid());
    EXPECT_EQ (clip.getNumTakes (true), 1);
    EXPECT_EQ (clip.getCurrentTake(), 0);
    EXPECT_EQ (clip.getSequence().state, clip.state.getChildWithName (IDs::SEQUENCE));
    EXPECT_EQ (clip.getSequence().getNotes().getFirst()->getNoteNumber(), 62);

    um.undo();
    EXPECT_EQ (clip.state.getChildWithName (IDs::TAKES).getNumChildren(), 4);
    EXPECT_EQ (clip.getNumTakes (true), 4);
    EXPECT_EQ (clip.getCurrentTake(), 2);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (clip.getTake (i)->getNotes().getFirst()->getNoteNumber(), 60 + i);
}

TEST (MidiClip, CopiedTakesAreStoredInTheClipsTree)
{
    TestEdit fixture;
    auto& source = addClipWithTakes (fixture, 3);
    source.setCurrentTake (2);
    auto& copy = addMidiClip (fixture, 8, 12);

    copy.copyPropertiesFrom (source);

    const auto takesState = copy.state.getChildWithName (IDs::TAKES);
    ASSERT_EQ (takesState.getNumChildren(), 3);
    EXPECT_EQ (copy.getCurrentTake(), 2);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (copy.getTake (i)->state, takesState.getChild (i));
        EXPECT_EQ (takesState.getChild (i).getChild (0)[IDs::p].toString(), juce::String (60 + i));
    }

    // What is saved is what comes back: a clip made from a copy of the state has the takes.
    auto saved = copy.state.createCopy();
    copy.removeFromParent();
    saved.setProperty (IDs::id, fixture.edit->createNewItemID().toVar(), nullptr);
    auto* reloaded = dynamic_cast<MidiClip*> (insertClipWithState (*fixture.owner, saved));
    ASSERT_NE (reloaded, nullptr);
    EXPECT_EQ (reloaded->getNumTakes (true), 3);
    EXPECT_EQ (reloaded->getSequence().getNotes().getFirst()->getNoteNumber(), 62);

    // Copying a clip with fewer takes drops the extra ones from the tree too.
    auto& single = addMidiClip (fixture, 16, 20);
    reloaded->copyPropertiesFrom (single);
    EXPECT_EQ (reloaded->getNumTakes (true), 1);
    EXPECT_LE (reloaded->state.getChildWithName (IDs::TAKES).getNumChildren(), 1);
    EXPECT_TRUE (reloaded->getSequence().isEmpty());
}

TEST (MidiClip, ACarriedGrooveTemplateBecomesKnownToTheEngine)
{
    TestEdit fixture;
    auto& grooves = fixture.engine.getGrooveTemplateManager();
    grooves.useParameterizedGrooves (true);

    GrooveTemplate own;
    own.setName ("Carried Swing");
    own.parameterized = true;
    own.setShiftAt (1, 0.5f, 1.0f);

    juce::ValueTree v (IDs::MIDICLIP);
    setClipStateProperties (v, "Clip", fixture.edit->createNewItemID(),
                            { { TimePosition(), TimePosition::fromUnits (2.0) }, TimeDuration() });
    juce::ValueTree groove (IDs::GROOVE, { { IDs::current, "Carried Swing" } });
    groove.appendChild (juce::ValueTree::fromXml (*own.toXml()), nullptr);
    v.appendChild (groove, nullptr);

    ASSERT_EQ (grooves.getTemplateByName ("Carried Swing"), nullptr);
    auto* clip = dynamic_cast<MidiClip*> (insertClipWithState (*fixture.owner, v));
    ASSERT_NE (clip, nullptr);

    ASSERT_NE (grooves.getTemplateByName ("Carried Swing"), nullptr);
    EXPECT_TRUE (clip->usesGrooveStrength());

    clip->setGrooveTemplate ("No Such Groove");
    EXPECT_FALSE (clip->usesGrooveStrength());
}

TEST (MidiClip, UnpackingTakesMakesOneClipPerTakeLeavingCompsOut)
{
    quellmark::testing::TestEngine env;

    for (bool toNewTracks : { true, false })
    {
        auto edit = env.createEdit();
        edit->ensureNumberOfAudioTracks (1);
        auto* track = audioTracksOf (*edit).getFirst();
        ASSERT_NE (track, nullptr);

        const TimeRange range { TimePosition::fromUnits (1.0), TimePosition::fromUnits (3.0) };
        auto* clip = track->insertMIDIClip (range, nullptr);
        clip->getSequence().addNote (60, beat (0), beats (1), 100, 0, nullptr);

        for (int pitch : { 61, 62 })
        {
            auto recording = recordedNote (pitch, 1, 1.0, 1.5);
            clip->addTake (recording, 0);
        }

        clip->getSequence().setComp (true);
        const auto unpacked = clip->unpackTakes (toNewTracks);
        const auto audioTracks = audioTracksOf (*edit);

        ASSERT_EQ (unpacked.size(), 2) << toNewTracks;
        EXPECT_EQ (audioTracks.size(), toNewTracks ? 3 : 1);
        EXPECT_EQ (clip->getNumTakes (true), 3);

        for (int i = 0; i < 2; ++i)
        {
            auto* takeClip = dynamic_cast<MidiClip*> (unpacked[i].get());
            ASSERT_NE (takeClip, nullptr);
            EXPECT_EQ (takeClip->getName(), "Take #" + juce::String (i + 1));
            EXPECT_EQ (takeClip->getPosition().time, range);
            EXPECT_EQ (takeClip->getTrack(), toNewTracks ? audioTracks[i + 1] : track);
            EXPECT_EQ (takeClip->getSequence().getNotes().getFirst()->getNoteNumber(), 60 + i);
        }
    }
}
