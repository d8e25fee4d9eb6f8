#include "engine/midi/Chord.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    juce::String utf8 (const char* s)    { return juce::String (juce::CharPointer_UTF8 (s)); }

    std::vector<int> toVector (const juce::Array<int>& a)  { return { a.begin(), a.end() }; }
}

TEST (ChordTests, EveryStandardChordHasItsNamesAndSteps)
{
    struct Row { Chord::ChordType type; const char* full; const char* shortName; const char* symbol; std::vector<int> steps; };

    const Row rows[] =
    {
        { Chord::majorTriad,                    "Major Triad",                  "major",            "M",                { 0, 4, 7 } },
        { Chord::minorTriad,                    "Minor Triad",                  "minor",            "m",                { 0, 3, 7 } },
        { Chord::diminishedTriad,               "Diminished Triad",             "dim",              "o",                { 0, 3, 6 } },
        { Chord::augmentedTriad,                "Augmented Triad",              "aug",              "+",                { 0, 4, 8 } },
        { Chord::majorSixthChord,               "Major Sixth",                  "major 6",          "6",                { 0, 4, 7, 9 } },
        { Chord::minorSixthChord,               "Minor Sixth",                  "minor 6",          "m6",               { 0, 3, 7, 9 } },
        { Chord::dominantSeventhChord,          "Dominant Seventh",             "dom 7",            "7",                { 0, 4, 7, 10 } },
        { Chord::majorSeventhChord,             "Major Seventh",                "major 7",          "M7",               { 0, 4, 7, 11 } },
        { Chord::minorSeventhChord,             "Minor Seventh",                "minor 7",          "m7",               { 0, 3, 7, 10 } },
        { Chord::augmentedSeventhChord,         "Augmented Seventh",            "aug 7",            "+7",               { 0, 4, 8, 10 } },
        { Chord::diminishedSeventhChord,        "Diminished Seventh",           "dim 7",            "o7",               { 0, 3, 6, 9 } },
        { Chord::halfDiminishedSeventhChord,    "Half Diminished Seventh",      "half dim 7",       "\xc3\xb8" "7",     { 0, 3, 6, 10 } },
        { Chord::minorMajorSeventhChord,        "Minor Major Seventh",          "min maj 7",        "mM7",              { 0, 3, 7, 11 } },
        { Chord::suspendedSecond,               "Suspended Second",             "sus 2",            "sus2",             { 0, 2, 7 } },
        { Chord::suspendedFourth,               "Suspended Fourth",             "sus 4",            "sus4",             { 0, 5, 7 } },
        { Chord::powerChord,                    "Power",                        "power",            "5",                { 0, 7 } },
        { Chord::majorNinthChord,               "Major Ninth",                  "major 9",          "M9",               { 0, 4, 7, 11, 14 } },
        { Chord::dominantNinthChord,            "Dominant Ninth",               "dom 9",            "9",                { 0, 4, 7, 10, 14 } },
        { Chord::minorMajorNinthChord,          "Minor Major Ninth",            "min maj 9",        "mM9",              { 0, 3, 7, 11, 14 } },
        { Chord::minorDominantNinthChord,       "Minor Dominant Ninth",         "min dom 9",        "m9",               { 0, 3, 7, 10, 14 } },
        { Chord::augmentedMajorNinthChord,      "Augmented Major Ninth",        "aug maj 9",        "+M9",              { 0, 4, 8, 11, 14 } },
        { Chord::augmentedDominantNinthChord,   "Augmented Dominant Ninth",     "aug dom 9",        "+9",               { 0, 4, 8, 10, 14 } },
        { Chord::halfDiminishedNinthChord,      "Half Diminished Ninth",        "half dim 9",       "\xc3\xb8" "9",     { 0, 3, 6, 10, 14 } },
        { Chord::halfDiminishedMinorNinthChord, "Half Diminished Minor Ninth",  "half dim min 9",   "\xc3\xb8" "b9",    { 0, 3, 6, 10, 13 } },
        { Chord::diminishedNinthChord,          "Diminished Ninth",             "dim 9",            "o9",               { 0, 3, 6, 9, 14 } },
        { Chord::diminishedMinorNinthChord,     "Diminished Minor Ninth",       "dim min 9",        "ob9",              { 0, 3, 6, 9, 13 } }
    };

    auto all = Chord::getAllChordTypes();
    ASSERT_EQ (all.size(), (int) std::size (rows));

    for (int i = 0; i < all.size(); ++i)
    {
        auto& r = rows[i];
        SCOPED_TRACE (r.full);
        EXPECT_EQ ((int) all[i], i);
        EXPECT_EQ ((int) r.type, i);

        Chord c (r.type);
        EXPECT_EQ (c.getFullName(), utf8 (r.full));
        EXPECT_EQ (c.getShortName(), utf8 (r.shortName));
        EXPECT_EQ (c.getSymbol(), utf8 (r.symbol));
        EXPECT_EQ (toVector (c.getSteps()), r.steps);
    }

    EXPECT_EQ (Chord (Chord::halfDiminishedMinorNinthChord).getSymbol()[0], (juce::juce_wchar) 0xf8);
}

TEST (ChordTests, InvalidAndUnknownTypesHaveNoNamesOrSteps)
{
    for (auto t : { Chord::invalidChord, (Chord::ChordType) 26, (Chord::ChordType) -7 })
    {
        Chord c (t);
        EXPECT_TRUE (c.getFullName().isEmpty());
        EXPECT_TRUE (c.getShortName().isEmpty());
        EXPECT_TRUE (c.getSymbol().isEmpty());
        EXPECT_TRUE (c.getSteps().isEmpty());
        EXPECT_FALSE (c.isValid());
    }

    EXPECT_EQ (Chord().getType(), Chord::majorTriad);
    juce::Array<Chord> none;
    EXPECT_EQ (none[3].getType(), Chord::majorTriad);
}

TEST (ChordTests, InversionsRotateNotesByOctaves)
{
    struct Row { Chord::ChordType type; int inversion; std::vector<int> steps; };

    const Row rows[] =
    {
        { Chord::majorTriad,    0,  { 0, 4, 7 } },
        { Chord::majorTriad,    1,  { 4, 7, 12 } },
        { Chord::majorTriad,   -1,  { -5, 0, 4 } },
        { Chord::majorTriad,    3,  { 12, 16, 19 } },
        { Chord::majorTriad,    4,  { 16, 19, 24 } },
        { Chord::powerChord,   -2,  { -12, -5 } },
        { Chord::invalidChord,  2,  { 24 } },
        { Chord::invalidChord, -1,  { -12 } }
    };

    for (auto& r : rows)
        EXPECT_EQ (toVector (Chord (r.type).getSteps (r.inversion)), r.steps) << r.type << " inversion " << r.inversion;
}

TEST (ChordTests, CustomChordAndTextForm)
{
    Chord add9 ({ 0, 4, 7, 14 }, "Add9");
    EXPECT_EQ (add9.getType(), Chord::customChord);
    EXPECT_EQ (add9.getFullName(), "Add9");
    EXPECT_EQ (add9.getShortName(), "Add9");
    EXPECT_EQ (add9.getSymbol(), "Add9");
    EXPECT_EQ (add9.toString(), "-2|Add9|0|4|7|14");

    auto back = Chord::fromString (add9.toString());
    EXPECT_EQ (back.getType(), Chord::customChord);
    EXPECT_EQ (back.getSymbol(), "Add9");
    EXPECT_EQ (toVector (back.getSteps()), (std::vector<int> { 0, 4, 7, 14 }));

    EXPECT_EQ (Chord (Chord::minorSeventhChord).toString(), "8||");
    EXPECT_EQ (Chord::fromString ("8||").getType(), Chord::minorSeventhChord);
    EXPECT_EQ (Chord::fromString ("5").getType(), Chord::invalidChord);
    EXPECT_EQ (Chord::fromString ("").getType(), Chord::invalidChord);
    EXPECT_EQ (Chord::fromString ("x|y").getType(), Chord::majorTriad);

    // A standard chord ignores a symbol and steps that come with it.
    auto standard = Chord::fromString ("1|foo|1|2");
    EXPECT_EQ (standard.getSymbol(), "m");
    EXPECT_EQ (toVector (standard.getSteps()), (std::vector<int> { 0, 3, 7 }));

    EXPECT_EQ (toVector (Chord::fromString ("-2|X|0||5|").getSteps()), (std::vector<int> { 0, 5 }));
}

TEST (ChordTests, ChordNames)
{
    struct Row { const char* name; const char* root; const char* symbol; };

    const Row rows[] =
    {
        { "Ebm7",   "Eb",   "m7" },
        { "F#",     "F#",   "" },
        { "CM",     "C",    "M" },
        { "V7",     "V7",   "V7" },
        { "ii",     "ii",   "ii" },
        { "",       "",     "" }
    };

    for (auto& r : rows)
    {
        EXPECT_EQ (getChordRootName (r.name), r.root) << r.name;
        EXPECT_EQ (getChordSymbolFromName (r.name), r.symbol) << r.name;
    }

    EXPECT_TRUE (chordNameHasSymbol ("Ebm7", "m7"));
    EXPECT_FALSE (chordNameHasSymbol ("ebm7", "m7"));
    EXPECT_FALSE (chordNameHasSymbol ("V7", "7"));
    EXPECT_FALSE (chordNameHasSymbol ("Cm7", "M7"));
    EXPECT_TRUE (chordNameHasSymbol ("C", ""));

    EXPECT_EQ (convertOldChordName ("Cmaj7"), "CM7");
    EXPECT_EQ (convertOldChordName ("F#min"), "F#m");
    EXPECT_EQ (convertOldChordName ("Bbdim7"), "Bbo7");
    EXPECT_EQ (convertOldChordName ("Cadd9"), "Cadd9");
    EXPECT_EQ (convertOldChordName ("vii"), "vii");
    EXPECT_EQ (convertOldChordName (utf8 ("D\xc3\xb8")), utf8 ("D\xc3\xb8" "7"));
    EXPECT_EQ (convertOldChordName (utf8 ("D\xc3\xb8" "7")), "DmM7");
}
