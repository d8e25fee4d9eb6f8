#include "engine/midi/MidiList.h"
#include "engine/model/edit/Edit.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

namespace quellmark::engine
{
    namespace
    {
        constexpr int ppq = 480;

        juce::MidiMessage at (juce::MidiMessage m, double beats)
        {
            m.setTimeStamp (beats * ppq);
            return m;
        }

        juce::File writeMidiFile (const juce::MidiFile& midiFile, const juce::String& name = "test.mid")
        {
            auto file = testing::createTemporaryFolder ("midi").getChildFile (name);
            juce::FileOutputStream out (file);
            EXPECT_TRUE (out.openedOk());
            EXPECT_TRUE (midiFile.writeTo (out, 1));
            return file;
        }

        juce::File writeMidiFile (std::initializer_list<juce::MidiMessageSequence> tracks, short timeFormat = ppq)
        {
            juce::MidiFile midiFile;
            midiFile.setTicksPerQuarterNote (timeFormat);

            for (auto& t : tracks)
                midiFile.addTrack (t);

            return writeMidiFile (midiFile);
        }

        juce::MidiMessageSequence makeTrack (std::initializer_list<juce::MidiMessage> messages)
        {
            juce::MidiMessageSequence s;

            for (auto& m : messages)
                s.addEvent (m);

            return s;
        }

        struct ImportResult
        {
            juce::Result result { juce::Result::ok() };
            juce::OwnedArray<MidiList> lists;
            juce::Array<double> beats, bpms;
            juce::Array<int> numerators, denominators;
            double length = -1.0;
        };

        std::unique_ptr<ImportResult> import (const juce::File& file, bool asExpression = false)
        {
            auto r = std::make_unique<ImportResult>();
            r->result = MidiList::readTracksFromFile (file, r->lists, r->beats, r->bpms,
                                                      r->numerators, r->denominators, r->length, asExpression);
            return r;
        }
    }

    //==============================================================================
    TEST (MidiFileImport, TypeOneFileGivesOneListPerUsedChannelWithTempoMap)
    {
        const juce::uint8 sysexData[] = { 0x43, 0x10, 0x4c };

        auto conductor = makeTrack ({ at (juce::MidiMessage::textMetaEvent (3, "Conductor"), 0),
                                      at (juce::MidiMessage::tempoMetaEvent (500000), 0),
                                      at (juce::MidiMessage::timeSignatureMetaEvent (6, 8), 0),
                                      at (juce::MidiMessage::tempoMetaEvent (1000000), 4),
                                      at (juce::MidiMessage::endOfTrack(), 10) });

        auto piano = makeTrack ({ at (juce::MidiMessage::textMetaEvent (3, "Piano"), 0),
                                  at (juce::MidiMessage::programChange (1, 0), 0),
                                  at (juce::MidiMessage::createSysExMessage (sysexData, 3), 0.5),
                                  at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0),
                                  at (juce::MidiMessage::noteOff (1, 60), 1),
                                  at (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), 2),   // never released
                                  at (juce::MidiMessage::pitchWheel (1, 8292), 1),
                                  at (juce::MidiMessage::controllerEvent (1, 7, 100), 1),
                                  at (juce::MidiMessage::channelPressureChange (1, 33), 1.5),
                                  at (juce::MidiMessage::aftertouchChange (1, 60, 20), 0.5) });

        auto drums = makeTrack ({ at (juce::MidiMessage::textMetaEvent (3, "Kit"), 0),
                                  at (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 127), 1),
                                  at (juce::MidiMessage::noteOff (10, 36), 1.25) });

        auto unnamed = makeTrack ({ at (juce::MidiMessage::programChange (2, 0), 0),
                                    at (juce::MidiMessage::programChange (2, 40), 1),
                                    at (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 80), 0),
                                    at (juce::MidiMessage::noteOff (3, 64), 1) });

        auto file = writeMidiFile ({ conductor, piano, drums, unnamed });
        auto r = import (file);

        ASSERT_TRUE (r->result.wasOk()) << r->result.getErrorMessage();

        EXPECT_EQ (r->beats, (juce::Array<double> { 0.0, 4.0 }));
        EXPECT_EQ (r->bpms, (juce::Array<double> { 60.0, 30.0 }));
        EXPECT_EQ (r->numerators, (juce::Array<int> { 6, 6 }));
        EXPECT_EQ (r->denominators, (juce::Array<int> { 8, 8 }));
        EXPECT_DOUBLE_EQ (r->length, 10.0);    // the conductor's end-of-track counts

        ASSERT_EQ (r->lists.size(), 5);

        juce::StringArray names;
        juce::Array<int> channels;

        for (auto* l : r->lists)
        {
            names.add (l->getImportedMidiChannelName());
            channels.add (l->getMidiChannel().getChannelNumber());
            EXPECT_EQ (l->getImportedFileName(), file.getFullPathName());
        }

        EXPECT_EQ (names, juce::StringArray ("SysEx", "Piano", "Drums", "Acoustic Grand Piano", "channel 3"));
        EXPECT_EQ (channels, (juce::Array<int> { 1, 1, 10, 2, 3 }));

        auto& sysexList = *r->lists[0];
        ASSERT_EQ (sysexList.getSysexEvents().size(), 1);
        EXPECT_DOUBLE_EQ (sysexList.getSysexEvents()[0]->getBeatPosition().inUnits(), 0.5);
        EXPECT_EQ (sysexList.getSysexEvents()[0]->getMessage().getSysExDataSize(), 3);
        EXPECT_TRUE (sysexList.getNotes().isEmpty());

        auto& pianoList = *r->lists[1];
        auto& notes = pianoList.getNotes();
        ASSERT_EQ (notes.size(), 2);
        EXPECT_EQ (notes[0]->getNoteNumber(), 60);
        EXPECT_DOUBLE_EQ (notes[0]->getStartBeat().inUnits(), 0.0);
        EXPECT_DOUBLE_EQ (notes[0]->getLengthBeats().inUnits(), 1.0);
        EXPECT_EQ (notes[0]->getVelocity(), 100);
        EXPECT_EQ (notes[0]->getColour(), 0);
        EXPECT_EQ (notes[1]->getNoteNumber(), 62);
        EXPECT_DOUBLE_EQ (notes[1]->getStartBeat().inUnits(), 2.0);
        EXPECT_DOUBLE_EQ (notes[1]->getLengthBeats().inUnits(), 0.0);

        struct Expected { double beat; int type, value, metadata; };
        const Expected expected[] = { { 0.0, MidiControllerEvent::programChangeType, 0, 0 },
                                      { 0.5, MidiControllerEvent::aftertouchType, 20 * 128, 60 },
                                      { 1.0, MidiControllerEvent::pitchWheelType, 8292, 0 },
                                      { 1.0, 7, 100 * 128, 0 },
                                      { 1.5, MidiControllerEvent::channelPressureType, 33 * 128, 0 } };

        auto& controllers = pianoList.getControllerEvents();
        ASSERT_EQ (controllers.size(), (int) std::size (expected));

        for (auto& e : expected)
        {
            auto found = std::any_of (controllers.begin(), controllers.end(), [&] (auto* c)
            {
                return c->getBeatPosition().inUnits() == e.beat && c->getType() == e.type
                        && c->getControllerValue() == e.value && c->getMetadata() == e.metadata;
            });

            EXPECT_TRUE (found) << "type " << e.type << " at " << e.beat;
        }

        EXPECT_TRUE (MidiList::fileHasTempoEvents (file));
        EXPECT_FALSE (MidiList::isLikelyMpeFile (file));
        EXPECT_FALSE (MidiList::fileHasTempoEvents (writeMidiFile ({ drums })));
    }

    TEST (MidiFileImport, MetaOnlyTrackGivesNoListButExtendsTheLength)
    {
        auto r = import (writeMidiFile ({ makeTrack ({ at (juce::MidiMessage::tempoMetaEvent (400000), 0),
                                                       at (juce::MidiMessage::endOfTrack(), 7.5) }) }));

        ASSERT_TRUE (r->result.wasOk());
        EXPECT_TRUE (r->lists.isEmpty());
        EXPECT_DOUBLE_EQ (r->length, 7.5);
        EXPECT_EQ (r->bpms, (juce::Array<double> { 150.0 }));
        EXPECT_EQ (r->numerators, (juce::Array<int> { 4 }));
    }

    TEST (MidiFileImport, LengthIsTheTimeOfTheLastEventInBothModes)
    {
        // Nothing before beat 2: the length is still the last event's beat, not first + last.
        auto file = writeMidiFile ({ makeTrack ({ at (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 2),
                                                  at (juce::MidiMessage::noteOff (2, 60), 4) }) });

        for (auto asExpression : { false, true })
        {
            auto r = import (file, asExpression);
            ASSERT_TRUE (r->result.wasOk());
            EXPECT_DOUBLE_EQ (r->length, 4.0) << asExpression;
            ASSERT_EQ (r->lists.size(), 1);
            EXPECT_DOUBLE_EQ (r->lists[0]->getNotes()[0]->getStartBeat().inUnits(), 2.0);
        }
    }

    //==============================================================================
    TEST (MidiFileImport, BadFilesAreRefusedWithAMessageAndLeaveTheOutputsAlone)
    {
        auto folder = testing::createTemporaryFolder ("bad-midi");

        auto validFile = writeMidiFile ({ makeTrack ({ at (juce::MidiMessage::tempoMetaEvent (500000), 0),
                                                       at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0),
                                                       at (juce::MidiMessage::noteOff (1, 60), 1) }) });
        juce::MemoryBlock valid;
        ASSERT_TRUE (validFile.loadFileAsData (valid));

        auto withTimeFormat = [&] (juce::uint8 high, juce::uint8 low)
        {
            juce::MemoryBlock m (valid);
            m[12] = (char) high;
            m[13] = (char) low;
            return m;
        };

        struct Case { const char* name; juce::MemoryBlock data; };
        std::vector<Case> cases;
        cases.push_back ({ "empty", {} });
        cases.push_back ({ "text", juce::MemoryBlock ("not a midi file at all", 22) });
        cases.push_back ({ "zero ticks per beat", withTimeFormat (0, 0) });
        cases.push_back ({ "SMPTE with 0 ticks per frame", withTimeFormat (0xe7, 0) });
        cases.push_back ({ "SMPTE with 0 frames", withTimeFormat (0x80, 40) });

        // Every truncation of a valid file, and a damaged track length.
        for (size_t size = 1; size < valid.getSize(); ++size)
            cases.push_back ({ "truncated", juce::MemoryBlock (valid.getData(), size) });

        juce::MemoryBlock badTrackLength (valid);
        badTrackLength[21] = (char) 0x7f;
        cases.push_back ({ "track length beyond the end", badTrackLength });

        for (auto& c : cases)
        {
            auto file = folder.getNonexistentChildFile ("bad", ".mid");
            ASSERT_TRUE (file.replaceWithData (c.data.getData(), c.data.getSize()));

            ImportResult r;
            r.beats.add (99.0);
            r.bpms.add (99.0);

            for (auto asExpression : { false, true })
            {
                r.result = MidiList::readTracksFromFile (file, r.lists, r.beats, r.bpms, r.numerators,
                                                         r.denominators, r.length, asExpression);
                EXPECT_TRUE (r.result.failed()) << c.name << " " << c.data.getSize();
                EXPECT_TRUE (r.result.getErrorMessage().isNotEmpty()) << c.name;
                EXPECT_TRUE (r.lists.isEmpty()) << c.name;
                EXPECT_EQ (r.beats, (juce::Array<double> { 99.0 })) << c.name;
                EXPECT_EQ (r.bpms, (juce::Array<double> { 99.0 })) << c.name;
                EXPECT_EQ (r.length, 0.0) << c.name;
            }

            EXPECT_FALSE (MidiList::fileHasTempoEvents (file)) << c.name;
            EXPECT_FALSE (MidiList::isLikelyMpeFile (file)) << c.name;
        }

        auto zeroTicks = folder.getChildFile ("zero.mid");
        ASSERT_TRUE (zeroTicks.replaceWithData (withTimeFormat (0, 0).getData(), valid.getSize()));
        EXPECT_TRUE (import (zeroTicks)->result.getErrorMessage().contains ("time format"));

        EXPECT_TRUE (import (folder.getChildFile ("missing.mid"))->result.failed());
        EXPECT_TRUE (import (validFile)->result.wasOk());
    }

    TEST (MidiFileImport, DamagedTimeSignaturesLeaveTheSignatureInForce)
    {
        const struct { juce::uint8 numerator, exponent; int expectedNumerator, expectedDenominator; } cases[] =
        {
            { 3, 3, 3, 8 }, { 3, 6, 3, 64 }, { 3, 7, 4, 4 }, { 3, 129, 4, 4 }, { 3, 255, 4, 4 }, { 0, 2, 4, 4 }
        };

        for (auto& c : cases)
        {
            const juce::uint8 bytes[] = { 0xff, 0x58, 0x04, c.numerator, c.exponent, 0x18, 0x08 };
            auto file = writeMidiFile ({ makeTrack ({ at (juce::MidiMessage (bytes, (int) sizeof (bytes)), 0),
                                                      at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0),
                                                      at (juce::MidiMessage::noteOff (1, 60), 1) }) });
            auto r = import (file);
            ASSERT_TRUE (r->result.wasOk()) << (int) c.exponent;
            ASSERT_EQ (r->numerators.size(), 1) << (int) c.exponent;
            EXPECT_EQ (r->numerators[0], c.expectedNumerator) << (int) c.exponent;
            EXPECT_EQ (r->denominators[0], c.expectedDenominator) << (int) c.exponent;
            EXPECT_EQ (r->lists.size(), 1) << (int) c.exponent;
        }
    }

    TEST (MidiFileImport, SmpteTimeFormatCountsFramesTimesTicksPerBeat)
    {
        juce::MidiFile midiFile;
        midiFile.setSmpteTimeFormat (25, 40);   // 103 x 40 ticks per beat, as the high byte reads
        juce::MidiMessageSequence t;
        t.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        t.addEvent (juce::MidiMessage::noteOff (1, 60), 103 * 40 * 2);
        midiFile.addTrack (t);

        auto r = import (writeMidiFile (midiFile));
        ASSERT_TRUE (r->result.wasOk());
        ASSERT_EQ (r->lists.size(), 1);
        EXPECT_DOUBLE_EQ (r->lists[0]->getNotes()[0]->getLengthBeats().inUnits(), 2.0);
    }

    //==============================================================================
    TEST (MidiFileImport, SequenceInSecondsFollowsTheEditTempo)
    {
        testing::TestEngine env;
        auto edit = env.createEdit();

        juce::MidiMessageSequence s;
        s.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 1.0);
        s.addEvent (juce::MidiMessage::noteOff (2, 60), 1.5);
        s.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 1.0);   // other channel
        s.updateMatchedPairs();

        MidiList list;
        list.setMidiChannel (MidiChannel (2));
        list.importFromSequence (s, edit.get(), TimePosition::fromUnits (0.5), &edit->getUndoManager());

        // 120 beats per minute: 1 s is beat 2, the list starts at beat 1.
        ASSERT_EQ (list.getNotes().size(), 1);
        EXPECT_NEAR (list.getNotes()[0]->getStartBeat().inUnits(), 1.0, 1e-9);
        EXPECT_NEAR (list.getNotes()[0]->getLengthBeats().inUnits(), 1.0, 1e-9);
        EXPECT_EQ (list.getImportedMidiChannelName(), "channel 2");

        EXPECT_TRUE (edit->getUndoManager().undo());
        EXPECT_TRUE (list.getNotes().isEmpty());
    }
}
