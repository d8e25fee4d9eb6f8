#include "engine/midi/MidiList.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"
#include "tests/common/TestHelpers.h"

#include <gtest/gtest.h>

namespace quellmark::engine
{
    namespace
    {
        /** A sorted, pair-matched sequence whose time stamps are beats. */
        juce::MidiMessageSequence makeSequence (std::initializer_list<std::pair<double, juce::MidiMessage>> events)
        {
            juce::MidiMessageSequence s;

            for (auto& [beat, m] : events)
                s.addEvent (m, beat);

            s.sort();
            s.updateMatchedPairs();
            return s;
        }

        struct Child { juce::String type; double beat, value; };

        std::vector<Child> expressionOf (const MidiNote& n)
        {
            std::vector<Child> result;

            for (auto c : n.state)
                result.push_back ({ c.getType().toString(), (double) c[IDs::b], (double) c[IDs::v] });

            return result;
        }

        int pitchWheelFor (double semitones)
        {
            return juce::jlimit (0, 16383, 8192 + juce::roundToInt (semitones / 48.0 * 8191.0));
        }
    }

    TEST (MPEtoNoteExpression, NoteKeepsItsPitchBendAsExpression)
    {
        MidiList list;
        list.importMpeSequence (makeSequence ({ { 0.0, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100) },
                                                { 1.0, juce::MidiMessage::pitchWheel (2, pitchWheelFor (12.0)) },
                                                { 2.0, juce::MidiMessage::noteOff (2, 60, (juce::uint8) 0) } }),
                                nullptr, {}, nullptr);

        ASSERT_EQ (list.getNotes().size(), 1);
        auto& note = *list.getNotes()[0];
        EXPECT_EQ (note.getNoteNumber(), 60);
        EXPECT_DOUBLE_EQ (note.getStartBeat().inUnits(), 0.0);
        EXPECT_DOUBLE_EQ (note.getLengthBeats().inUnits(), 2.0);
        EXPECT_EQ (note.getVelocity(), 100);

        EXPECT_FALSE (note.state.hasProperty (IDs::bend));
        EXPECT_FALSE (note.state.hasProperty (IDs::pres));
        EXPECT_FALSE (note.state.hasProperty (IDs::lift));

        auto children = expressionOf (note);
        ASSERT_EQ (children.size(), 3u);
        EXPECT_EQ (children[0].type, "PRESSURE");
        EXPECT_EQ (children[0].value, 0.0);
        EXPECT_EQ (children[1].type, "PITCHBEND");
        EXPECT_EQ (children[1].value, 0.0);
        EXPECT_EQ (children[2].type, "PITCHBEND");
        EXPECT_DOUBLE_EQ (children[2].beat, 1.0);
        EXPECT_NEAR (children[2].value, 12.0, 0.01);
    }

    TEST (MPEtoNoteExpression, OverlappingNotesReleaseVelocityControllersAndUnreleasedNotes)
    {
        MidiList list;
        list.importMpeSequence (makeSequence ({ { 0.0, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100) },
                                                { 0.5, juce::MidiMessage::noteOn (3, 64, (juce::uint8) 80) },
                                                { 0.5, juce::MidiMessage::noteOn (4, 67, (juce::uint8) 80) },   // never released
                                                { 1.0, juce::MidiMessage::channelPressureChange (2, 127) },
                                                { 1.0, juce::MidiMessage::controllerEvent (3, 74, 127) },
                                                { 1.0, juce::MidiMessage::controllerEvent (3, 1, 64) },
                                                { 2.0, juce::MidiMessage::noteOff (2, 60, (juce::uint8) 127) },
                                                { 3.0, juce::MidiMessage::noteOff (3, 64, (juce::uint8) 0) } }),
                                nullptr, {}, nullptr);

        auto& notes = list.getNotes();
        ASSERT_EQ (notes.size(), 2);

        auto& first = *notes[0];
        auto& second = *notes[1];
        EXPECT_EQ (first.getNoteNumber(), 60);
        EXPECT_EQ ((int) first.state[IDs::lift], 127);
        EXPECT_EQ (second.getNoteNumber(), 64);
        EXPECT_DOUBLE_EQ (second.getStartBeat().inUnits(), 0.5);
        EXPECT_DOUBLE_EQ (second.getLengthBeats().inUnits(), 2.5);
        EXPECT_FALSE (second.state.hasProperty (IDs::lift));

        auto hasChild = [] (const MidiNote& n, const char* type)
        {
            auto c = expressionOf (n);
            return std::any_of (c.begin(), c.end(), [type] (auto& x) { return x.type == type && x.beat > 0.0; });
        };

        // Each note sees only the expression of its own channel.
        EXPECT_TRUE (hasChild (first, "PRESSURE"));
        EXPECT_FALSE (hasChild (first, "TIMBRE"));
        EXPECT_TRUE (hasChild (second, "TIMBRE"));
        EXPECT_FALSE (hasChild (second, "PRESSURE"));

        // Controller 1 is kept as a controller; 74 became timbre.
        auto& controllers = list.getControllerEvents();
        ASSERT_EQ (controllers.size(), 1);
        EXPECT_EQ (controllers[0]->getType(), 1);
        EXPECT_EQ (controllers[0]->getControllerValue(), 64 * 128);
    }

    TEST (MPEtoNoteExpression, PitchBendIsLimitedToTheRangeItCanBePlayedBackIn)
    {
        // Full per-note bend (48) plus full master bend (2) would be 50 semitones.
        MidiList list;
        list.importMpeSequence (makeSequence ({ { 0.0, juce::MidiMessage::pitchWheel (1, 16383) },
                                                { 0.0, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100) },
                                                { 1.0, juce::MidiMessage::pitchWheel (2, 16383) },
                                                { 1.5, juce::MidiMessage::pitchWheel (1, 0) },
                                                { 1.75, juce::MidiMessage::pitchWheel (2, 0) },
                                                { 2.0, juce::MidiMessage::noteOff (2, 60) } }),
                                nullptr, {}, nullptr);

        ASSERT_EQ (list.getNotes().size(), 1);
        auto& note = *list.getNotes()[0];

        EXPECT_NEAR ((double) note.state[IDs::bend], 2.0, 1e-6);

        double highest = 0.0, lowest = 0.0;

        for (auto& c : expressionOf (note))
        {
            if (c.type == "PITCHBEND")
            {
                highest = juce::jmax (highest, c.value);
                lowest = juce::jmin (lowest, c.value);
            }
        }

        EXPECT_DOUBLE_EQ (highest, 48.0);
        EXPECT_DOUBLE_EQ (lowest, -48.0);
    }

    TEST (MPEtoNoteExpression, FileImportAsExpressionAndMpeProbe)
    {
        auto folder = testing::createTemporaryFolder ("mpe");

        auto write = [&] (const juce::MidiMessageSequence& track, const char* name)
        {
            juce::MidiFile f;
            f.setTicksPerQuarterNote (96);
            f.addTrack (track);
            auto file = folder.getChildFile (name);
            juce::FileOutputStream out (file);
            f.writeTo (out, 1);
            return file;
        };

        juce::MidiMessageSequence mpe;
        mpe.addEvent (juce::MidiMessage::textMetaEvent (3, "Lead"), 0);
        mpe.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0);
        mpe.addEvent (juce::MidiMessage::noteOn (3, 67, (juce::uint8) 100), 96);
        mpe.addEvent (juce::MidiMessage::pitchWheel (2, 9000), 96);
        mpe.addEvent (juce::MidiMessage::channelPressureChange (3, 50), 144);
        mpe.addEvent (juce::MidiMessage::noteOff (2, 60), 192);
        mpe.addEvent (juce::MidiMessage::noteOff (3, 67), 288);
        auto mpeFile = write (mpe, "mpe.mid");

        juce::MidiMessageSequence plain;
        plain.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        plain.addEvent (juce::MidiMessage::pitchWheel (2, 9000), 10);
        plain.addEvent (juce::MidiMessage::pitchWheel (3, 9000), 20);
        plain.addEvent (juce::MidiMessage::noteOff (1, 60), 96);
        auto plainFile = write (plain, "plain.mid");

        EXPECT_TRUE (MidiList::isLikelyMpeFile (mpeFile));
        EXPECT_FALSE (MidiList::isLikelyMpeFile (plainFile));

        juce::OwnedArray<MidiList> lists;
        juce::Array<double> beats, bpms;
        juce::Array<int> nums, dens;
        double length = 0;

        ASSERT_TRUE (MidiList::readTracksFromFile (mpeFile, lists, beats, bpms, nums, dens, length, true).wasOk());
        ASSERT_EQ (lists.size(), 1);
        EXPECT_EQ (lists[0]->getImportedMidiChannelName(), "Lead");
        EXPECT_TRUE (lists[0]->getImportedFileName().isEmpty());
        EXPECT_DOUBLE_EQ (length, 3.0);
        EXPECT_TRUE (beats.isEmpty());

        auto& notes = lists[0]->getNotes();
        ASSERT_EQ (notes.size(), 2);
        EXPECT_DOUBLE_EQ (notes[0]->getLengthBeats().inUnits(), 2.0);
        EXPECT_DOUBLE_EQ (notes[1]->getStartBeat().inUnits(), 1.0);
        EXPECT_DOUBLE_EQ (notes[1]->getLengthBeats().inUnits(), 2.0);
        EXPECT_EQ (notes[0]->state.getNumChildren(), 3);
        EXPECT_EQ (notes[1]->state.getNumChildren(), 3);
    }
}
