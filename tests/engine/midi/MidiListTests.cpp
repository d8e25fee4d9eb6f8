#include "engine/midi/MidiList.h"
#include "engine/midi/MidiUtilities.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    BeatPosition beat (double b)        { return BeatPosition::fromUnits (b); }
    BeatDuration beats (double b)       { return BeatDuration::fromUnits (b); }

    std::vector<double> noteStarts (const MidiList& list)
    {
        std::vector<double> starts;

        for (auto* n : list.getNotes())
            starts.push_back (n->getStartBeat().inUnits());

        return starts;
    }

    struct MidiListTest  : public ::testing::Test
    {
        juce::UndoManager undoManager;
        MidiList list;

        void newTransaction()   { undoManager.beginNewTransaction(); }
    };
}

//==============================================================================
TEST_F (MidiListTest, NoteSettersKeepValuesWithinTheirLimits)
{
    struct Case
    {
        const char* what;
        std::function<void (MidiNote&, juce::UndoManager*)> change;
        juce::Identifier property;
        juce::var stored;
    };

    const std::vector<Case> cases
    {
        { "pitch above 127",    [] (MidiNote& n, auto* um) { n.setNoteNumber (200, um); },                          IDs::p, 127 },
        { "pitch below 0",      [] (MidiNote& n, auto* um) { n.setNoteNumber (-1, um); },                           IDs::p, 0 },
        { "velocity below 0",   [] (MidiNote& n, auto* um) { n.setVelocity (-5, um); },                             IDs::v, 0 },
        { "velocity above 127", [] (MidiNote& n, auto* um) { n.setVelocity (128, um); },                            IDs::v, 127 },
        { "colour above 127",   [] (MidiNote& n, auto* um) { n.setColour (300, um); },                              IDs::c, 127 },
        { "zero length",        [] (MidiNote& n, auto* um) { n.setStartAndLength (beat (1.0), beats (0.0), um); },  IDs::l, 1.0 / 960.0 },
        { "negative length",    [] (MidiNote& n, auto* um) { n.setStartAndLength (beat (1.0), beats (-4.0), um); }, IDs::l, 1.0 / 960.0 },
        { "negative start",     [] (MidiNote& n, auto* um) { n.setStartAndLength (beat (-3.0), beats (1.0), um); }, IDs::b, 0.0 },
    };

    for (const auto& c : cases)
    {
        auto* note = list.addNote (64, beat (2.0), beats (2.0), 100, 5, &undoManager);
        ASSERT_NE (note, nullptr);

        c.change (*note, &undoManager);
        EXPECT_EQ (note->state[c.property], c.stored) << c.what;

        note->readState();
        EXPECT_EQ (note->state[c.property], c.stored) << c.what;
    }

    // Creation stores what it is given, except that lengths are never negative.
    auto created = MidiNote::createNote (300, beat (1.0), beats (-2.0), 200, 7);
    EXPECT_EQ ((int) created[IDs::p], 300);
    EXPECT_EQ ((double) created[IDs::l], 0.0);
}

TEST_F (MidiListTest, OutOfRangeValuesInTheTreeReadClampedAndStayStored)
{
    auto* note = list.addNote (60, beat (0.0), beats (1.0), 100, 0, nullptr);
    note->state.setProperty (IDs::p, 300, nullptr);
    note->state.setProperty (IDs::l, -1.0, nullptr);

    EXPECT_EQ (note->getNoteNumber(), 127);
    EXPECT_EQ (note->getLengthBeats(), beats (0.0));
    EXPECT_EQ ((int) note->state[IDs::p], 300);
}

TEST_F (MidiListTest, SettingTheCurrentValueAddsNoUndoStep)
{
    auto* note = list.addNote (60, beat (1.0), beats (1.0), 100, 0, nullptr);
    auto* controller = list.addControllerEvent (beat (1.0), 7, 640, nullptr);
    newTransaction();

    note->setNoteNumber (60, &undoManager);
    note->setVelocity (100, &undoManager);
    note->setStartAndLength (beat (1.0), beats (1.0), &undoManager);
    controller->setBeatPosition (beat (1.0), &undoManager);
    controller->setControllerValue (640, &undoManager);

    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (MidiListTest, AddMoveAndRemoveAreUndoable)
{
    newTransaction();
    auto* note = list.addNote (60, beat (1.0), beats (1.0), 100, 0, &undoManager);
    list.addControllerEvent (beat (2.0), 7, 1280, &undoManager);
    ASSERT_EQ (list.getNotes().size(), 1);

    newTransaction();
    note->setStartAndLength (beat (3.0), beats (2.0), &undoManager);
    note->setNoteNumber (72, &undoManager);

    undoManager.undo();
    ASSERT_EQ (list.getNotes().size(), 1);
    note = list.getNotes().getFirst();
    EXPECT_EQ (note->getStartBeat(), beat (1.0));
    EXPECT_EQ (note->getLengthBeats(), beats (1.0));
    EXPECT_EQ (note->getNoteNumber(), 60);

    newTransaction();
    list.removeNote (*note, &undoManager);
    EXPECT_TRUE (list.getNotes().isEmpty());

    undoManager.undo();
    ASSERT_EQ (list.getNotes().size(), 1);
    EXPECT_EQ (list.getNotes().getFirst()->getStartBeat(), beat (1.0));

    undoManager.undo();     // the adding
    EXPECT_TRUE (list.getNotes().isEmpty());
    EXPECT_TRUE (list.getControllerEvents().isEmpty());
    EXPECT_EQ (list.state.getNumChildren(), 0);

    undoManager.redo();
    EXPECT_EQ (list.getNotes().size(), 1);
    EXPECT_EQ (list.getControllerEvents().size(), 1);
}

TEST_F (MidiListTest, EventsAreSortedByBeatAndResortedWhenABeatChanges)
{
    list.addNote (60, beat (2.0), beats (1.0), 100, 0, nullptr);
    auto* first = list.addNote (61, beat (1.0), beats (1.0), 100, 0, nullptr);
    list.addNote (62, beat (3.0), beats (1.0), 100, 0, nullptr);
    EXPECT_EQ (noteStarts (list), (std::vector<double> { 1.0, 2.0, 3.0 }));

    first->setVelocity (10, nullptr);
    EXPECT_EQ (list.getNotes().getFirst(), first);

    // A change through the tree (as undo or another view makes it) re-sorts too.
    first->state.setProperty (IDs::b, 5.0, nullptr);
    EXPECT_EQ (noteStarts (list), (std::vector<double> { 2.0, 3.0, 5.0 }));
    EXPECT_EQ (list.getNotes().getLast(), first);

    list.addControllerEvent (beat (4.0), 7, 0, nullptr);
    list.addControllerEvent (beat (0.5), 7, 0, nullptr);
    list.addSysexEvent (juce::MidiMessage::createSysExMessage ("\x01", 1), beat (6.0), nullptr);
    list.addSysexEvent (juce::MidiMessage::createSysExMessage ("\x02", 1), beat (0.25), nullptr);

    EXPECT_EQ (list.getControllerEvents().getFirst()->getBeatPosition(), beat (0.5));
    EXPECT_EQ (list.getSysexEvents().getFirst()->getBeatPosition(), beat (0.25));
    list.getSysexEvents().getFirst()->setBeatPosition (beat (7.0), nullptr);
    EXPECT_EQ (list.getSysexEvents().getLast()->getBeatPosition(), beat (7.0));

    EXPECT_EQ (list.getFirstBeatPosition(), beat (0.5));
    EXPECT_EQ (list.getLastBeatPosition(), beat (7.0));
}

TEST_F (MidiListTest, EmptyAndNewListsHaveTheirDefaults)
{
    EXPECT_EQ ((int) list.state[IDs::ver], 1);
    EXPECT_EQ (list.getMidiChannel().getChannelNumber(), 0);
    EXPECT_TRUE (list.isEmpty());
    EXPECT_EQ (list.getFirstBeatPosition(), beat (172800.0));
    EXPECT_EQ (list.getLastBeatPosition(), beat (0.0));
    EXPECT_EQ (list.getPitchRange(), juce::Range<int> (0, 0));

    MidiList fromTree (MidiList::createMidiList(), nullptr);
    EXPECT_EQ (fromTree.getMidiChannel().getChannelNumber(), 1);
}

TEST_F (MidiListTest, LastBeatIsTheEndOfTheNoteThatStartsLast)
{
    list.addNote (60, beat (0.0), beats (8.0), 100, 0, nullptr);
    list.addNote (50, beat (4.0), beats (1.0), 100, 0, nullptr);
    EXPECT_EQ (list.getLastBeatPosition(), beat (5.0));
    EXPECT_EQ (list.getPitchRange(), juce::Range<int> (50, 60));
}

TEST_F (MidiListTest, SysexIsStoredAsLowerCaseHexAndReadBack)
{
    const juce::uint8 bytes[] = { 0xf0, 0x43, 0x10, 0x4c, 0xf7 };
    auto* e = list.addSysexEvent (juce::MidiMessage (bytes, 5), beat (2.0), nullptr);
    ASSERT_NE (e, nullptr);

    EXPECT_EQ (e->state[IDs::data].toString(), "f043104cf7");
    EXPECT_EQ (e->getMessage().getRawDataSize(), 5);
    EXPECT_EQ (std::memcmp (e->getMessage().getRawData(), bytes, 5), 0);
    EXPECT_EQ (e->getBeatPosition(), beat (2.0));

    // Undecodable data keeps the message it had.
    e->state.setProperty (IDs::data, "", nullptr);
    EXPECT_EQ (e->getMessage().getRawDataSize(), 5);
}

TEST_F (MidiListTest, NumbersStoredAsTextAreConvertedOnLoading)
{
    auto xml = juce::parseXML ("<SEQUENCE><NOTE p=\"64\" b=\"1.5\" l=\"0.5\" v=\"90\" c=\"3\"><PITCHBEND b=\"0.25\" v=\"2.5\"/></NOTE>"
                               "<CONTROL b=\"2\" type=\"7\" val=\"1280\" metadata=\"1\"/></SEQUENCE>");
    auto tree = juce::ValueTree::fromXml (*xml);
    ASSERT_TRUE (tree.getChild (0)[IDs::p].isString());

    MidiList loaded (tree, nullptr);
    auto note = tree.getChild (0);

    EXPECT_TRUE (note[IDs::p].isInt());
    EXPECT_TRUE (note[IDs::b].isDouble());
    EXPECT_TRUE (note.getChild (0)[IDs::v].isDouble());
    EXPECT_TRUE (tree.getChild (1)[IDs::val].isInt());

    auto* n = loaded.getNotes().getFirst();
    EXPECT_EQ (n->getNoteNumber(), 64);
    EXPECT_EQ (n->getStartBeat(), beat (1.5));
    EXPECT_EQ (n->getVelocity(), 90);
    EXPECT_EQ (loaded.getControllerEvents().getFirst()->getMetadata(), 1);
}

TEST_F (MidiListTest, TrimToRangeCutsAndRemovesEvents)
{
    list.addNote (60, beat (1.0), beats (2.0), 100, 0, nullptr);   // 1..3 -> 2..3
    list.addNote (61, beat (3.0), beats (3.0), 100, 0, nullptr);   // 3..6 -> 3..4
    list.addNote (62, beat (4.0), beats (1.0), 100, 0, nullptr);   // removed
    list.addNote (63, beat (0.0), beats (2.0), 100, 0, nullptr);   // removed
    list.addControllerEvent (beat (4.0), 7, 0, nullptr);           // removed
    list.addControllerEvent (beat (2.0), 7, 0, nullptr);
    newTransaction();

    list.trimToRange (beat (2.0), beat (4.0), &undoManager);

    const auto& notes = list.getNotes();
    ASSERT_EQ (notes.size(), 2);
    EXPECT_EQ (notes[0]->getRangeBeats(), BeatRange (beat (2.0), beat (3.0)));
    EXPECT_EQ (notes[1]->getRangeBeats(), BeatRange (beat (3.0), beat (4.0)));
    ASSERT_EQ (list.getControllerEvents().size(), 1);
    EXPECT_EQ (list.getControllerEvents()[0]->getBeatPosition(), beat (2.0));

    undoManager.undo();
    EXPECT_EQ (list.getNotes().size(), 4);
    EXPECT_EQ (list.getControllerEvents().size(), 2);
}

TEST_F (MidiListTest, ControllerRampIsNoDenserThanItsValueSteps)
{
    list.insertControllerRamp (7, 0, 127 * 128, { beat (0.0), beat (4.0) }, beats (0.25), nullptr);

    const auto& events = list.getControllerEvents();
    ASSERT_EQ (events.size(), 17);
    EXPECT_EQ (events[1]->getBeatPosition(), beat (0.25));
    EXPECT_EQ (events[16]->getBeatPosition(), beat (4.0));
    EXPECT_EQ (events[16]->getControllerValue(), 16256);

    // Four value steps over the same range give four events and the final one.
    list.clear (nullptr);
    list.insertControllerRamp (7, 0, 4 * 128, { beat (0.0), beat (4.0) }, beats (0.25), nullptr);
    EXPECT_EQ (list.getControllerEvents().size(), 5);

    list.removeControllersInRange (7, beat (1.0), beat (3.0), nullptr);
    EXPECT_EQ (list.getControllerEvents().size(), 3);

    // A zero interval leaves the value steps to set the density.
    list.clear (nullptr);
    list.insertControllerRamp (7, 0, 4 * 128, { beat (0.0), beat (4.0) }, beats (0.0), nullptr);
    EXPECT_EQ (list.getControllerEvents().size(), 5);
}

TEST_F (MidiListTest, MovingAllEventsStopsAtBeatZero)
{
    list.addNote (60, beat (1.0), beats (3.0), 100, 0, nullptr);
    list.addControllerEvent (beat (5.0), 7, 0, nullptr);
    list.addSysexEvent (juce::MidiMessage::createSysExMessage ("\x01", 1), beat (1.5), nullptr);

    list.moveAllBeatPositions (beats (-2.0), nullptr);

    EXPECT_EQ (list.getNotes()[0]->getStartBeat(), beat (0.0));
    EXPECT_EQ (list.getNotes()[0]->getLengthBeats(), beats (3.0));
    EXPECT_EQ (list.getControllerEvents()[0]->getBeatPosition(), beat (3.0));
    EXPECT_EQ (list.getSysexEvents()[0]->getBeatPosition(), beat (0.0));
}

TEST_F (MidiListTest, CopyFromReplacesContentWithoutUndo)
{
    list.addNote (60, beat (1.0), beats (1.0), 100, 0, nullptr);
    list.copyFrom (list);
    EXPECT_EQ (list.getNotes().size(), 1);

    MidiList other (MidiList::createMidiList(), nullptr);
    other.addNote (70, beat (2.0), beats (1.0), 100, 0, nullptr);
    other.addNote (71, beat (3.0), beats (1.0), 100, 0, nullptr);

    list.copyFrom (other);
    EXPECT_EQ (noteStarts (list), (std::vector<double> { 2.0, 3.0 }));
    EXPECT_EQ (list.getMidiChannel().getChannelNumber(), 1);
    EXPECT_FALSE (undoManager.canUndo());

    list.addFrom (other, nullptr);
    EXPECT_EQ (list.getNotes().size(), 4);
}

TEST (MidiControllerEventTexts, NamesAndValueDescriptions)
{
    EXPECT_EQ (MidiControllerEvent::getTypeName (3), "");
    EXPECT_EQ (MidiControllerEvent::getTypeName (7), "Volume (coarse)");
    EXPECT_EQ (MidiControllerEvent::getTypeName (4098), "(Unnamed)");
    EXPECT_EQ (MidiControllerEvent::getTypeName (MidiControllerEvent::pitchWheelType), "Pitch Wheel");

    struct Case { int type, value; const char* text; };

    const Case cases[] =
    {
        { MidiControllerEvent::pitchWheelType,      16383,  "Pitch Wheel: +100%" },
        { MidiControllerEvent::pitchWheelType,      0,      "Pitch Wheel: -100%" },
        { MidiControllerEvent::pitchWheelType,      8192,   "Pitch Wheel: 0%" },
        { MidiControllerEvent::programChangeType,   0,      "Bank 1: 1 - Acoustic Grand Piano" },
        { MidiControllerEvent::channelPressureType, 5 * 128, "Channel Pressure - 5" },
        { 7,                                        100 * 128, "Volume (coarse) - 100" },
        { 3,                                        2 * 128, "Controller Number 3 - 2" },
        { 4099,                                     9 * 128, "9" },
    };

    for (const auto& c : cases)
    {
        MidiControllerEvent e (MidiControllerEvent::createControllerEvent (BeatPosition(), c.type, c.value));
        EXPECT_EQ (e.describeValue (nullptr), c.text);
    }

    // The bank of a program change is its metadata.
    MidiControllerEvent bank3 (MidiControllerEvent::createControllerEvent (BeatPosition(), MidiControllerEvent::programChangeType, 0, 2));
    EXPECT_EQ (bank3.describeValue (nullptr), "Bank 3: 1 - Acoustic Grand Piano");
}

TEST (MidiUtilities, PitchClassNames)
{
    EXPECT_EQ (getPitchClassName (60), "C");
    EXPECT_EQ (getPitchClassName (61), "C#/Db");
    EXPECT_EQ (getPitchClassName (127), "G");
    EXPECT_EQ (getPitchClassName (128), "");
    EXPECT_EQ (getPitchClassName (-1), "");
}
