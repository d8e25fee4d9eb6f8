#include "engine/midi/MidiList.h"
#include "engine/midi/PatternGenerator.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/ChordTrack.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    struct Note
    {
        int pitch;
        double start, length;
        int velocity;

        bool operator== (const Note& o) const
        {
            return pitch == o.pitch && std::abs (start - o.start) < 1e-6 && std::abs (length - o.length) < 1e-6
                    && velocity == o.velocity;
        }
    };

    std::ostream& operator<< (std::ostream& os, const Note& n)
    {
        return os << "{" << n.pitch << " @" << n.start << " len " << n.length << " vel " << n.velocity << "}";
    }

    // At the default 120 bpm a beat lasts half a second.
    TimePosition beatTime (double beat)     { return TimePosition::fromUnits (beat * 0.5); }

    struct PatternGeneratorTests  : public ::testing::Test
    {
        PatternGeneratorTests()
        {
            edit = env.createEdit();
            edit->ensureNumberOfAudioTracks (1);
            edit->visitAllTracksRecursive ([this] (Track& t)
                                           {
                                               if (track == nullptr)
                                                   track = dynamic_cast<AudioTrack*> (&t);
                                               return true;
                                           });
        }

        MidiClip& addMidiClip (double startBeat, double lengthInBeats)
        {
            auto* clip = track->insertMIDIClip ({ beatTime (startBeat), beatTime (startBeat + lengthInBeats) }, nullptr);
            clip->state.addChild (MidiList::createMidiList(), -1, nullptr);
            return *clip;
        }

        PatternGenerator& generatorFor (MidiClip& clip, PatternGenerator::Mode mode, const juce::StringArray& progression)
        {
            auto& g = *clip.getPatternGenerator();
            g.mode = (int) mode;
            g.scaleRoot = 0;
            g.setChordProgression (progression);
            return g;
        }

        ChordClip& addChordClip (double startBeat, double endBeat, const juce::StringArray& progression)
        {
            auto* clip = dynamic_cast<ChordClip*> (edit->getChordTrack()->insertNewClip (TrackItem::Type::chord,
                                                                                         { beatTime (startBeat), beatTime (endBeat) },
                                                                                         nullptr));
            clip->getPatternGenerator()->setChordProgression (progression);
            return *clip;
        }

        void setEditKey (int pitch, Scale::ScaleType scale)
        {
            auto* p = edit->getPitchSequence().getPitchAtBeat ({});
            p->pitch = pitch;
            p->scale = (int) scale;
        }

        static std::vector<Note> notesOf (MidiClip& clip)
        {
            std::vector<Note> notes;

            for (auto* n : clip.getSequence().getNotes())
                notes.push_back ({ n->getNoteNumber(), toBeats (n->getStartBeat()), toBeats (n->getLengthBeats()), n->getVelocity() });

            std::sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b)
                       { return a.start != b.start ? a.start < b.start : a.pitch < b.pitch; });
            return notes;
        }

        static juce::ValueTree makePattern (const juce::Identifier& type, double rowLength,
                                            std::initializer_list<std::array<double, 5>> notes)
        {
            juce::ValueTree pattern (type), row ("ROW");
            row.setProperty (IDs::length, rowLength, nullptr);

            for (auto& n : notes)
                row.appendChild (juce::ValueTree ("N", { { IDs::start, n[0] }, { IDs::length, n[1] }, { IDs::velocity, n[2] },
                                                         { IDs::pitch, (int) n[3] }, { IDs::octave, (int) n[4] } }), nullptr);

            pattern.appendChild (row, nullptr);
            return pattern;
        }

        quellmark::testing::TestEngine env;
        std::unique_ptr<Edit> edit;
        AudioTrack* track = nullptr;
    };
}

//==============================================================================
TEST_F (PatternGeneratorTests, NewGeneratorHasDefaultsAndAnEmptyProgression)
{
    auto& clip = addMidiClip (0, 8);
    auto& g = *clip.getPatternGenerator();

    EXPECT_EQ (g.mode.get(), (int) PatternGenerator::off);
    EXPECT_EQ (g.scaleRoot.get(), -1);
    EXPECT_EQ (g.octave.get(), 4);
    EXPECT_EQ (g.arpStyle.get(), "0123");
    EXPECT_TRUE (g.state.getChildWithName (IDs::PROGRESSION).isValid());
    EXPECT_TRUE (g.getProgression().isEmpty());

    // The generator goes with its tree, and comes back with it on undo.
    edit->getUndoManager().beginNewTransaction();
    clip.state.removeChild (g.state, &edit->getUndoManager());
    EXPECT_EQ (clip.getPatternGenerator()->getProgression().size(), 0);
}

TEST_F (PatternGeneratorTests, ProgressionEditing)
{
    auto& g = *addMidiClip (0, 8).getPatternGenerator();

    juce::StringArray many;
    for (int i = 0; i < 70; ++i)
        many.add ("CM");

    g.setChordProgression (many);
    EXPECT_EQ (g.getProgression().size(), 64);
    g.addChordToProgression ("FM");
    EXPECT_EQ (g.getProgression().size(), 64);

    g.setChordProgression ({ "IV7", "Cmaj7", "ii", "F#min" });
    EXPECT_EQ (g.getChordProgression (true), juce::StringArray ({ "iv7", "CM7", "ii", "F#m" }));
    EXPECT_EQ (g.formatRomanNumeral ("iv7"), "IV7");
    EXPECT_EQ (g.formatRomanNumeral ("vii"), "vii" + juce::String::charToString ((juce::juce_wchar) 0xb0));
    EXPECT_FALSE (g.getProgression()[1]->state.hasProperty (IDs::name));

    auto names = [&g] { return g.getChordProgression (true); };

    g.moveProgressionItem (0, 3);
    EXPECT_EQ (names(), juce::StringArray ({ "CM7", "ii", "iv7", "F#m" }));
    g.moveProgressionItem (3, 0);
    EXPECT_EQ (names(), juce::StringArray ({ "F#m", "CM7", "ii", "iv7" }));

    g.duplicateProgressionItem (1);
    g.duplicateProgressionItem (9);
    EXPECT_EQ (names(), juce::StringArray ({ "F#m", "CM7", "CM7", "ii", "iv7" }));

    g.removeProgressionItems (3, 10);
    EXPECT_EQ (names(), juce::StringArray ({ "F#m", "CM7", "CM7" }));
    g.removeProgressionItems (-1, 2);
    EXPECT_EQ (names(), juce::StringArray ({ "CM7", "CM7" }));
    g.removeProgressionItem (5);
    EXPECT_EQ (names().size(), 2);

    g.getProgression()[0]->lengthInBeats = 2000.0;
    g.clampProgressionLengths();
    EXPECT_EQ (g.getProgression()[0]->lengthInBeats.get(), 1024.0);

    juce::ValueTree other (IDs::PROGRESSION);
    other.appendChild (juce::ValueTree (IDs::PROGRESSIONITEM, { { IDs::chordName, "GM" } }), nullptr);
    g.copyProgressionFrom (other);
    EXPECT_EQ (names(), juce::StringArray ({ "GM" }));

    auto& item = *g.getProgression()[0];
    item.setRootNote (63);
    EXPECT_EQ (item.chordName.get(), "D#M");
    item.setChord (9, Chord::minorSeventhChord);
    EXPECT_EQ (item.chordName.get(), "Am7");
    item.setChordName ("II7x");
    EXPECT_EQ (item.chordName.get(), "ii7");

    g.clearProgression();
    EXPECT_TRUE (g.getProgression().isEmpty());
}

TEST_F (PatternGeneratorTests, ItemsResolveToChordsAndRoots)
{
    auto& g = *addMidiClip (0, 8).getPatternGenerator();

    struct Row { const char* name; const char* pitches; Scale::ScaleType scale; int key; int type; int root; };

    const Row rows[] =
    {
        { "ii",     "",                 Scale::major,         0, Chord::minorTriad,         2 },
        { "ii7",    "",                 Scale::major,         0, Chord::minorSeventhChord,  2 },
        { "v",      "",                 Scale::harmonicMinor, 0, Chord::majorTriad,         7 },
        { "v",      "",                 Scale::major,         2, Chord::majorTriad,         9 },
        { "vv",     "",                 Scale::major,         5, Chord::majorTriad,         5 },
        { "F#m7",   "0, 3, 7, 10, 14",  Scale::major,         4, Chord::customChord,        6 },
        { "Ebm7",   "",                 Scale::major,         4, Chord::minorSeventhChord,  4 },
        { "C",      "",                 Scale::major,         0, Chord::invalidChord,       0 },
        { "",       "",                 Scale::major,         7, Chord::invalidChord,       0 },
    };

    for (auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        g.setChordProgression ({});
        g.addChordToProgression (r.name, r.pitches);
        auto& item = *g.getProgression()[0];

        EXPECT_EQ ((int) item.getChord (Scale (r.scale)).getType(), r.type);
        EXPECT_EQ (item.getRootNote (r.key, Scale (r.scale)), r.root);
    }

    g.setChordProgression ({});
    g.addChordToProgression ("F#m7", "0, 3, 7, 10, 14");
    auto custom = g.getProgression()[0]->getChord (Scale());
    EXPECT_EQ (custom.getSymbol(), "m7");
    EXPECT_EQ (custom.getSteps().size(), 5);

    // Names with the real root follow the edit's key and spelling.
    setEditKey (62, Scale::major);
    g.scaleRoot = -1;
    g.mode = (int) PatternGenerator::chords;
    g.setChordProgression ({ "v", "ii7", "Bbm" });
    // A flat is not part of a root: Bb reads as B.
    EXPECT_EQ (g.getChordProgression (false), juce::StringArray ({ "V", "ii7", "Bm" }));
    EXPECT_EQ (g.getProgression()[0]->getChordName(), "AM");

    g.setChordProgression ({ "iv" });
    EXPECT_EQ (g.getProgression()[0]->getChordName(), "GM");
    setEditKey (63, Scale::major);
    EXPECT_EQ (g.getProgression()[0]->getChordName(), "G#M");
    edit->getPitchSequence().getPitchAtBeat ({})->accidentalsSharp = false;
    EXPECT_EQ (g.getProgression()[0]->getChordName(), "AbM");
}

TEST_F (PatternGeneratorTests, ArpeggioStyles)
{
    auto& g = *addMidiClip (0, 8).getPatternGenerator();

    g.arpSteps = 3;
    EXPECT_EQ (g.getArpStyles(), juce::StringArray ({ "012", "021", "102", "120", "201", "210" }));
    EXPECT_EQ (g.arpStyle.get(), "012");

    g.arpUpDown = true;
    EXPECT_EQ (g.getArpStyles(), juce::StringArray ({ "0121", "0212", "1020", "1202", "2010", "2101" }));
    EXPECT_EQ (g.arpStyle.get(), "0121");

    g.arpUpDown = false;
    g.arpStyle = "210";
    g.arpSteps = 4;
    EXPECT_EQ (g.arpStyle.get(), "0123");
    EXPECT_EQ (g.getArpStyles().size(), 24);

    g.arpStyle = "3210";
    g.arpSteps = 3;
    g.arpStyle = "201";
    g.arpSteps = 3;
    EXPECT_EQ (g.arpStyle.get(), "201");

    // Stored counts the styles can't offer are read as the nearest they can; the
    // stored value stays.
    const struct { int stored, steps; const char* firstStyle; } cases[] =
    {
        { 1000000, 9, "012345678" }, { 10, 9, "012345678" }, { 0, 1, "0" }, { -4, 1, "0" }
    };

    for (auto& c : cases)
    {
        g.arpSteps = c.stored;
        EXPECT_EQ (g.getNumArpSteps(), c.steps) << c.stored;
        EXPECT_EQ (g.arpStyle.get(), c.firstStyle) << c.stored;
        EXPECT_EQ ((int) g.state[IDs::arpSteps], c.stored);
    }

    g.arpSteps = 1000000;
    EXPECT_EQ (g.getArpStyles().size(), 362880);
}

//==============================================================================
TEST_F (PatternGeneratorTests, ChordsFollowTheProgressionAndStopAtTheClipEnd)
{
    auto& clip = addMidiClip (0, 8);
    auto& g = generatorFor (clip, PatternGenerator::chords, { "CM", "FM", "GM" });
    g.generatePattern();

    EXPECT_EQ (notesOf (clip), (std::vector<Note> { { 36, 0, 4, 127 }, { 40, 0, 4, 127 }, { 43, 0, 4, 127 },
                                                    { 41, 4, 4, 127 }, { 45, 4, 4, 127 }, { 48, 4, 4, 127 } }));
    EXPECT_EQ (g.hash.get(), PatternGenerator::getNoteHash (clip.getSequence()));
    EXPECT_NE (g.hash.get(), 0);

    // A bare root letter is no chord.
    g.setChordProgression ({ "C" });
    g.generatePattern();
    EXPECT_TRUE (notesOf (clip).empty());

    // Switching off clears the notes and the hash.
    g.setChordProgression ({ "CM" });
    g.generatePattern();
    EXPECT_FALSE (notesOf (clip).empty());
    g.mode = (int) PatternGenerator::off;
    g.generatePattern();
    EXPECT_TRUE (notesOf (clip).empty());
    EXPECT_EQ (g.hash.get(), 0);
}

TEST_F (PatternGeneratorTests, ChordPatternsRepeatTheirRowsAndVoiceTheChord)
{
    auto& clip = addMidiClip (0, 4);
    auto& g = generatorFor (clip, PatternGenerator::chords, { "CM" });

    g.spread = true;
    g.setChordPatternState (makePattern (IDs::CHORDPATTERN, 0, { { { 0, 0.5, 100, 0, 0 } } }));
    g.generatePattern();

    std::vector<Note> expected;
    for (int beat = 0; beat < 4; ++beat)
        for (int n : { 36, 43, 52 })
            expected.push_back ({ n, (double) beat, 0.5, 100 });

    EXPECT_EQ (notesOf (clip), expected);

    g.spread = false;
    g.octaveDown = true;
    g.gate = 50.0f;
    g.velocity = 50.0f;
    g.setChordPatternState (makePattern (IDs::CHORDPATTERN, 2.5, { { { 1, 2, 101, 0, 0 } } }));
    g.generatePattern();

    expected.clear();
    for (double start : { 1.0, 3.0 })
        for (int n : { 24, 36, 40, 43 })
            expected.push_back ({ n, start, 1.0, 50 });

    EXPECT_EQ (notesOf (clip), expected);

    // A pattern without rows sounds nothing.
    g.setChordPatternState (juce::ValueTree (IDs::CHORDPATTERN));
    g.generatePattern();
    EXPECT_TRUE (notesOf (clip).empty());
}

TEST_F (PatternGeneratorTests, ArpeggioSteps)
{
    auto& clip = addMidiClip (0, 4);
    auto& g = generatorFor (clip, PatternGenerator::arpeggio, { "CM" });
    g.generatePattern();

    EXPECT_EQ (notesOf (clip), (std::vector<Note> { { 24, 0, 4, 127 }, { 36, 0, 1, 127 }, { 40, 1, 1, 127 },
                                                    { 43, 2, 1, 127 }, { 48, 3, 1, 127 } }));

    // Each item starts the style again; indexes past the notes read the first.
    g.arpPlayroot = false;
    g.arpStyle = "31x9";
    g.setChordProgression ({ "CM", "FM" });

    for (auto* item : g.getProgression())
        item->lengthInBeats = 2.0;

    g.generatePattern();
    EXPECT_EQ (notesOf (clip), (std::vector<Note> { { 48, 0, 1, 127 }, { 40, 1, 1, 127 },
                                                    { 53, 2, 1, 127 }, { 45, 3, 1, 127 } }));
}

TEST_F (PatternGeneratorTests, BassNotesAreScaleDegreesAboveTheRoot)
{
    auto& clip = addMidiClip (0, 4);
    auto& g = generatorFor (clip, PatternGenerator::bass, { "ii" });
    g.scaleRoot = 2;
    g.setBassPatternState (makePattern (IDs::BASSPATTERN, 4, { { { 0, 1, 127, 1, 0 } }, { { 1, 1, 127, 2, 1 } },
                                                                { { 2, 1, 127, 7, 0 } }, { { 3, 1, 127, 0, 0 } } }));
    g.generatePattern();

    // D major, ii: E is 40, F# above it 42, G an octave up 55.
    EXPECT_EQ (notesOf (clip), (std::vector<Note> { { 42, 0, 1, 127 }, { 55, 1, 1, 127 }, { 40, 3, 1, 127 } }));

    g.scaleRoot = 0;
    g.setBassPatternState (makePattern (IDs::BASSPATTERN, 4, { { { 0, 1, 127, 2, 0 } } }));
    g.generatePattern();
    EXPECT_EQ (notesOf (clip), (std::vector<Note> { { 41, 0, 1, 127 } }));
}

TEST_F (PatternGeneratorTests, MelodyGridOfMutedNotes)
{
    auto& clip = addMidiClip (0, 4);
    auto& g = generatorFor (clip, PatternGenerator::melody, { "CM" });
    g.generatePattern();

    auto& notes = clip.getSequence().getNotes();
    ASSERT_EQ (notes.size(), 24);

    for (auto* n : notes)
    {
        EXPECT_TRUE (n->isMute());
        EXPECT_DOUBLE_EQ (toBeats (n->getLengthBeats()), 1.0);
        EXPECT_TRUE (juce::Array<int> ({ 36, 40, 43, 48, 52, 55 }).contains (n->getNoteNumber()));
    }

    g.allNotes = true;
    g.generatePattern();

    std::map<int, int> colourOfPitch;
    for (auto* n : clip.getSequence().getNotes())
        colourOfPitch[n->getNoteNumber()] = n->getColour();

    EXPECT_EQ (clip.getSequence().getNotes().size(), 14 * 4);
    std::map<int, int> expected;
    for (int p : { 36, 38, 40, 41, 43, 45, 47, 48, 50, 52, 53, 55, 57, 59 })
        expected[p] = juce::Array<int> ({ 36, 40, 43, 48, 52, 55 }).contains (p) ? 0 : 2;

    EXPECT_EQ (colourOfPitch, expected);
}

TEST_F (PatternGeneratorTests, MidiClipsFollowTheChordTrack)
{
    addChordClip (0, 4, { "CM" });
    addChordClip (8, 16, { "FM" });

    auto& clip = addMidiClip (6, 14);
    auto& g = generatorFor (clip, PatternGenerator::chords, {});
    g.scaleRoot = -2;

    juce::OwnedArray<PatternGenerator::ProgressionItem> items;
    EXPECT_DOUBLE_EQ (g.getProgressionItems (items, false), 2.0);
    ASSERT_EQ (items.size(), 4);
    EXPECT_EQ (items[0]->chordName.get(), "");
    EXPECT_EQ (items[1]->chordName.get(), "FM");
    EXPECT_EQ (items[2]->chordName.get(), "FM");
    EXPECT_DOUBLE_EQ (items[3]->lengthInBeats.get(), 100000.0);

    items.clear();
    EXPECT_DOUBLE_EQ (g.getProgressionItems (items, true), 6.0);
    EXPECT_EQ (items.size(), 5);

    g.generatePattern();
    EXPECT_EQ (notesOf (clip), (std::vector<Note> { { 41, 2, 4, 127 }, { 45, 2, 4, 127 }, { 48, 2, 4, 127 },
                                                    { 41, 6, 4, 127 }, { 45, 6, 4, 127 }, { 48, 6, 4, 127 } }));
}

TEST_F (PatternGeneratorTests, NoteTypesComeFromTheChordTrack)
{
    addChordClip (0, 8, { "CM" });
    auto& clip = addMidiClip (0, 8);
    auto& g = *clip.getPatternGenerator();

    auto typeOf = [&] (int pitch)
    {
        auto* n = clip.getSequence().addNote (pitch, beatFromDouble (1.0), beatDurationFromDouble (1.0), 100, 0, nullptr);
        return g.getNoteType (*n);
    };

    EXPECT_EQ (typeOf (64), PatternGenerator::chordAndScaleNote);
    EXPECT_EQ (typeOf (62), PatternGenerator::scaleNote);
    EXPECT_EQ (typeOf (66), PatternGenerator::otherNote);

    setEditKey (62, Scale::major);      // the chord clip follows the edit's key: C is outside D major
    EXPECT_EQ (typeOf (60), PatternGenerator::chordNote);
}

TEST_F (PatternGeneratorTests, MovingOrResizingRegeneratesUntilTheNotesAreEdited)
{
    auto& clip = addMidiClip (0, 8);
    auto& g = generatorFor (clip, PatternGenerator::chords, { "CM", "FM", "GM" });
    g.generatePattern();
    ASSERT_EQ (notesOf (clip).size(), 6u);
    EXPECT_TRUE (g.canAutoUpdate());

    clip.setLength (TimeDuration::fromUnits (6.0));     // 12 beats
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return notesOf (clip).size() == 9; }));

    clip.getSequence().getNotes()[0]->setVelocity (50, &edit->getUndoManager());
    EXPECT_FALSE (g.canAutoUpdate());

    clip.setLength (TimeDuration::fromUnits (2.0));
    quellmark::testing::runDispatchLoopFor (100);
    EXPECT_EQ (notesOf (clip).size(), 9u);
}

TEST_F (PatternGeneratorTests, ChangedChordsRegenerateTheClipsThatFollowThem)
{
    auto& chordClip = addChordClip (0, 8, { "CM" });
    auto& clip = addMidiClip (0, 4);
    auto& g = generatorFor (clip, PatternGenerator::chords, {});
    g.scaleRoot = -2;
    g.generatePattern();
    ASSERT_EQ (notesOf (clip), (std::vector<Note> { { 36, 0, 4, 127 }, { 40, 0, 4, 127 }, { 43, 0, 4, 127 } }));

    chordClip.getPatternGenerator()->setChordProgression ({ "FM" });
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return notesOf (clip).size() == 3 && notesOf (clip)[0].pitch == 41; }));

    // Notes the user has edited stay as they are.
    clip.getSequence().getNotes()[0]->setVelocity (50, &edit->getUndoManager());
    chordClip.getPatternGenerator()->setChordProgression ({ "GM" });
    quellmark::testing::runDispatchLoopFor (100);
    EXPECT_EQ (notesOf (clip)[0].pitch, 41);
}

TEST_F (PatternGeneratorTests, ClipsWithoutASequenceGetNoNotes)
{
    auto* clip = track->insertMIDIClip ({ beatTime (0), beatTime (4) }, nullptr);
    clip->state.removeChild (clip->state.getChildWithName (IDs::SEQUENCE), nullptr);
    auto& g = generatorFor (*clip, PatternGenerator::chords, { "CM" });
    g.generatePattern();

    EXPECT_TRUE (clip->getSequence().getNotes().isEmpty());
}

TEST_F (PatternGeneratorTests, KeyAndScaleComeFromTheChordClipUnderneath)
{
    auto& chordClip = addChordClip (0, 4, { "i" });
    chordClip.getPatternGenerator()->scaleRoot = 9;
    chordClip.getPatternGenerator()->scaleType = (int) Scale::minor;

    auto& clip = addMidiClip (0, 8);
    auto& g = generatorFor (clip, PatternGenerator::chords, { "CM" });
    g.scaleRoot = -2;

    EXPECT_EQ (g.getKeyAtBeat (beatFromDouble (1.0)), 9);
    EXPECT_EQ (g.getScaleAtBeat (beatFromDouble (1.0)).getType(), Scale::minor);

    setEditKey (62, Scale::dorian);
    EXPECT_EQ (g.getKeyAtBeat (beatFromDouble (6.0)), 2);
    EXPECT_EQ (g.getScaleAtBeat (beatFromDouble (6.0)).getType(), Scale::dorian);

    // Its own key and scale once it stops following.
    g.scaleRoot = 4;
    g.scaleType = (int) Scale::lydian;
    EXPECT_EQ (g.getKeyAtBeat (beatFromDouble (1.0)), 4);
    EXPECT_EQ (g.getScaleAtBeat (beatFromDouble (1.0)).getType(), Scale::lydian);
}

TEST_F (PatternGeneratorTests, AnOlderHashIsRewrittenWhenTheEditLoads)
{
    auto& clip = addMidiClip (0, 8);
    auto& g = generatorFor (clip, PatternGenerator::chords, { "CM", "FM" });
    g.generatePattern();

    const auto currentHash = g.hash.get();
    const auto olderHash = PatternGenerator::getNoteHash (clip.getSequence(), true);
    ASSERT_NE (currentHash, olderHash);
    g.hash = olderHash;

    auto savedState = edit->state.createCopy();
    edit.reset();
    edit = env.createEdit (savedState);

    PatternGenerator* loaded = nullptr;
    edit->visitAllTracksRecursive ([&] (Track& t)
                                   {
                                       if (auto* at = dynamic_cast<AudioTrack*> (&t))
                                           for (auto* c : at->getClips())
                                               if (auto* mc = dynamic_cast<MidiClip*> (c))
                                                   loaded = mc->getPatternGenerator();
                                       return true;
                                   });

    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return loaded->hash.get() == currentHash; }));
}

TEST_F (PatternGeneratorTests, SettingsThatCouldNeverEndWriteNothingOrAFallback)
{
    auto& clip = addMidiClip (0, 4);
    auto& g = generatorFor (clip, PatternGenerator::arpeggio, { "CM" });

    // An empty arpeggio style plays the first chord note at every step.
    g.arpStyle = "";
    g.generatePattern();
    EXPECT_EQ (notesOf (clip), (std::vector<Note> { { 24, 0, 4, 127 }, { 36, 0, 4, 127 } }));

    // A melody grid without a step length has no steps.
    g.mode = (int) PatternGenerator::melody;
    g.melodyNoteLength = BeatDuration();
    g.generatePattern();
    EXPECT_TRUE (notesOf (clip).empty());

    // A chord clip whose chords last no time at all counts as one without chords.
    auto& chordClip = addChordClip (0, 8, { "CM", "FM" });
    for (auto* item : chordClip.getPatternGenerator()->getProgression())
        item->lengthInBeats = 0.0;

    g.scaleRoot = -2;
    juce::OwnedArray<PatternGenerator::ProgressionItem> items;
    g.getProgressionItems (items, true);
    ASSERT_EQ (items.size(), 1);
    EXPECT_DOUBLE_EQ (items[0]->lengthInBeats.get(), 100000.0);
}
