#include "engine/midi/KeyDetection.h"
#include "engine/midi/MidiNote.h"
#include "engine/midi/Scale.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    std::vector<int> toVector (const juce::Array<int>& a)  { return { a.begin(), a.end() }; }

    std::vector<int> typesOf (const juce::Array<Chord>& chords)
    {
        std::vector<int> types;

        for (auto& c : chords)
            types.push_back ((int) c.getType());

        return types;
    }

    constexpr int M = Chord::majorTriad, m = Chord::minorTriad, o = Chord::diminishedTriad, A = Chord::augmentedTriad;
    constexpr int M6 = Chord::majorSixthChord, m6 = Chord::minorSixthChord, no = Chord::invalidChord;
    constexpr int M7 = Chord::majorSeventhChord, m7 = Chord::minorSeventhChord, d7 = Chord::dominantSeventhChord,
                  h7 = Chord::halfDiminishedSeventhChord, mM7 = Chord::minorMajorSeventhChord,
                  A7 = Chord::augmentedSeventhChord, o7 = Chord::diminishedSeventhChord;
}

TEST (ScaleTests, EveryScaleHasItsNameStepsAndDegreeChords)
{
    struct Row { Scale::ScaleType type; const char* name; std::vector<int> steps; std::vector<int> triads, sixths, sevenths; };

    const Row rows[] =
    {
        { Scale::major,         "Major",          { 0, 2, 4, 5, 7, 9, 11 }, { M, m, m, M, M, m, o }, { M6, m6, no, M6, M6, no, no }, { M7, m7, m7, M7, d7, m7, h7 } },
        { Scale::minor,         "Minor",          { 0, 2, 3, 5, 7, 8, 10 }, { m, o, M, m, m, M, M }, { no, no, M6, m6, no, M6, M6 }, { m7, h7, M7, m7, m7, M7, d7 } },
        { Scale::ionian,        "Ionian",         { 0, 2, 4, 5, 7, 9, 11 }, { M, m, m, M, M, m, o }, { M6, m6, no, M6, M6, no, no }, { M7, m7, m7, M7, d7, m7, h7 } },
        { Scale::dorian,        "Dorian",         { 0, 2, 3, 5, 7, 9, 10 }, { m, m, M, M, m, o, M }, { m6, no, M6, M6, no, no, M6 }, { m7, m7, M7, d7, m7, h7, M7 } },
        { Scale::phrygian,      "Phrygian",       { 0, 1, 3, 5, 7, 8, 10 }, { m, M, M, m, o, M, m }, { no, M6, M6, no, no, M6, m6 }, { m7, M7, d7, m7, h7, M7, m7 } },
        { Scale::lydian,        "Lydian",         { 0, 2, 4, 6, 7, 9, 11 }, { M, M, m, o, M, m, m }, { M6, M6, no, no, M6, m6, no }, { M7, d7, m7, h7, M7, m7, m7 } },
        { Scale::mixolydian,    "Mixolydian",     { 0, 2, 4, 5, 7, 9, 10 }, { M, m, o, M, m, m, M }, { M6, no, no, M6, m6, no, M6 }, { d7, m7, h7, M7, m7, m7, M7 } },
        { Scale::aeolian,       "Aeolian",        { 0, 2, 3, 5, 7, 8, 10 }, { m, o, M, m, m, M, M }, { no, no, M6, m6, no, M6, M6 }, { m7, h7, M7, m7, m7, M7, d7 } },
        { Scale::locrian,       "Locrian",        { 0, 1, 3, 5, 6, 8, 10 }, { o, M, m, m, M, M, m }, { no, M6, m6, no, M6, M6, no }, { h7, M7, m7, m7, M7, d7, m7 } },
        { Scale::melodicMinor,  "Melodic Minor",  { 0, 2, 3, 5, 7, 9, 11 }, { m, m, A, M, M, o, o }, { no, no, no, no, no, no, no }, { mM7, m7, A7, d7, d7, h7, h7 } },
        { Scale::harmonicMinor, "Harmonic Minor", { 0, 2, 3, 5, 7, 8, 11 }, { m, o, A, m, M, M, o }, { no, no, no, no, no, no, no }, { mM7, h7, A7, m7, d7, M7, o7 } }
    };

    auto all = Scale::getAllScaleTypes();
    auto names = Scale::getTypeNames();
    ASSERT_EQ (all.size(), (int) std::size (rows));
    ASSERT_EQ (names.size(), (int) std::size (rows));

    for (int i = 0; i < all.size(); ++i)
    {
        auto& r = rows[i];
        SCOPED_TRACE (r.name);
        EXPECT_EQ (all[i], r.type);
        EXPECT_EQ (names[i], r.name);
        EXPECT_EQ (Scale::getNameForType (r.type), r.name);
        EXPECT_EQ (Scale::getTypeFromName (r.name), r.type == Scale::ionian ? Scale::ionian : r.type);

        Scale s (r.type);
        EXPECT_EQ (toVector (s.getSteps()), r.steps);
        EXPECT_EQ (typesOf (s.getTriads()), r.triads);
        EXPECT_EQ (typesOf (s.getSixths()), r.sixths);
        EXPECT_EQ (typesOf (s.getSevenths()), r.sevenths);

        int total = 0;
        for (auto step : s.getStepSizes())
            total += Scale::getSemitones (step);
        EXPECT_EQ (total, 12);
    }
}

TEST (ScaleTests, OctavesNamesAndUnknownTypes)
{
    auto twoOctaves = Scale (Scale::harmonicMinor).getSteps (2);
    ASSERT_EQ (twoOctaves.size(), 14);
    EXPECT_EQ (twoOctaves[12], 20);
    EXPECT_EQ (twoOctaves[13], 23);
    EXPECT_EQ (Scale().getSteps (3).size(), 21);

    EXPECT_EQ (Scale::getTypeFromName ("dorian"), Scale::major);
    EXPECT_EQ (Scale::getTypeFromName ("Nothing"), Scale::major);
    EXPECT_EQ (Scale::getNameForType ((Scale::ScaleType) 11), "");
    EXPECT_EQ (Scale::getRomanNumerals().joinIntoString (" "), "i ii iii iv v vi vii");
    EXPECT_EQ (Scale::getSemitones ((Scale::StepSize) 5), 0);

    Scale unknown ((Scale::ScaleType) 12);
    EXPECT_EQ ((int) unknown.getType(), 12);
    EXPECT_EQ (toVector (unknown.getSteps (2)), (std::vector<int> { 0, 12 }));
    EXPECT_TRUE (unknown.getTriads().isEmpty());
}

TEST (ScaleTests, DegreeNamesFollowTheTriads)
{
    const juce::String degreeSign = juce::String::charToString ((juce::juce_wchar) 0xb0);

    juce::StringArray majorNames;
    for (int d = 0; d < 7; ++d)
        majorNames.add (Scale (Scale::major).getDegreeName (d));

    EXPECT_EQ (majorNames.joinIntoString (" "), "I ii iii IV V vi vii" + degreeSign);
    EXPECT_EQ (Scale (Scale::harmonicMinor).getDegreeName (2), "III+");
    EXPECT_EQ (Scale().getDegreeName (7), "");
    EXPECT_EQ (Scale().getDegreeName (-1), "");
}

TEST (ScaleTests, KeyCandidatesRankTheLikelyKeyLast)
{
    auto makeNotes = [] (std::initializer_list<int> pitches, juce::OwnedArray<MidiNote>& owned)
    {
        juce::Array<MidiNote*> notes;

        for (auto p : pitches)
            notes.add (owned.add (new MidiNote (MidiNote::createNote (p, {}, 1.0_bd, 100, 0))));

        return notes;
    };

    juce::OwnedArray<MidiNote> owned;
    auto candidates = getKeyCandidates (makeNotes ({ 60, 64, 67 }, owned));
    ASSERT_EQ (candidates.size(), 24);

    auto& best = candidates.getReference (23);
    EXPECT_EQ (best.root, 0);
    EXPECT_EQ (best.scale, Scale::major);
    EXPECT_NEAR (best.score, 0.834, 0.001);

    for (int i = 1; i < candidates.size(); ++i)
        EXPECT_LE (candidates[i - 1].score, candidates[i].score);

    EXPECT_TRUE (getKeyCandidates ({}).isEmpty());
    EXPECT_TRUE (getKeyCandidates (makeNotes ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, owned)).isEmpty());
    EXPECT_EQ (getKeyCandidates (makeNotes ({ 69 }, owned)).size(), 24);
}
