#include "engine/midi/Chord.h"

namespace quellmark::engine
{
    namespace
    {
        struct ChordInfo
        {
            const char* fullName;
            const char* shortName;
            const char* symbol;     // UTF-8
            std::initializer_list<int> steps;
        };

        const ChordInfo chordTable[] =
        {
            { "Major Triad",                    "major",            "M",                { 0, 4, 7 } },
            { "Minor Triad",                    "minor",            "m",                { 0, 3, 7 } },
            { "Diminished Triad",               "dim",              "o",                { 0, 3, 6 } },
            { "Augmented Triad",                "aug",              "+",                { 0, 4, 8 } },
            { "Major Sixth",                    "major 6",          "6",                { 0, 4, 7, 9 } },
            { "Minor Sixth",                    "minor 6",          "m6",               { 0, 3, 7, 9 } },
            { "Dominant Seventh",               "dom 7",            "7",                { 0, 4, 7, 10 } },
            { "Major Seventh",                  "major 7",          "M7",               { 0, 4, 7, 11 } },
            { "Minor Seventh",                  "minor 7",          "m7",               { 0, 3, 7, 10 } },
            { "Augmented Seventh",              "aug 7",            "+7",               { 0, 4, 8, 10 } },
            { "Diminished Seventh",             "dim 7",            "o7",               { 0, 3, 6, 9 } },
            { "Half Diminished Seventh",        "half dim 7",       "\xc3\xb8" "7",     { 0, 3, 6, 10 } },
            { "Minor Major Seventh",            "min maj 7",        "mM7",              { 0, 3, 7, 11 } },
            { "Suspended Second",               "sus 2",            "sus2",             { 0, 2, 7 } },
            { "Suspended Fourth",               "sus 4",            "sus4",             { 0, 5, 7 } },
            { "Power",                          "power",            "5",                { 0, 7 } },
            { "Major Ninth",                    "major 9",          "M9",               { 0, 4, 7, 11, 14 } },
            { "Dominant Ninth",                 "dom 9",            "9",                { 0, 4, 7, 10, 14 } },
            { "Minor Major Ninth",              "min maj 9",        "mM9",              { 0, 3, 7, 11, 14 } },
            { "Minor Dominant Ninth",           "min dom 9",        "m9",               { 0, 3, 7, 10, 14 } },
            { "Augmented Major Ninth",          "aug maj 9",        "+M9",              { 0, 4, 8, 11, 14 } },
            { "Augmented Dominant Ninth",       "aug dom 9",        "+9",               { 0, 4, 8, 10, 14 } },
            { "Half Diminished Ninth",          "half dim 9",       "\xc3\xb8" "9",     { 0, 3, 6, 10, 14 } },
            { "Half Diminished Minor Ninth",    "half dim min 9",   "\xc3\xb8" "b9",    { 0, 3, 6, 10, 13 } },
            { "Diminished Ninth",               "dim 9",            "o9",               { 0, 3, 6, 9, 14 } },
            { "Diminished Minor Ninth",         "dim min 9",        "ob9",              { 0, 3, 6, 9, 13 } }
        };

        constexpr int numStandardChords = (int) std::size (chordTable);

        const ChordInfo* getInfo (Chord::ChordType t)
        {
            return juce::isPositiveAndBelow ((int) t, numStandardChords) ? &chordTable[(int) t] : nullptr;
        }

        juce::String utf8 (const char* text)
        {
            return juce::String (juce::CharPointer_UTF8 (text));
        }

        bool isAccidental (juce::juce_wchar c)
        {
            return c == 'b' || c == '#';
        }
    }

    //==============================================================================
    Chord::Chord (ChordType t)  : type (t)
    {
    }

    Chord::Chord (juce::Array<int> s, juce::String sym)
        : type (customChord), steps (std::move (s)), symbol (std::move (sym))
    {
    }

    juce::Array<Chord::ChordType> Chord::getAllChordTypes()
    {
        juce::Array<ChordType> types;

        for (int i = 0; i < numStandardChords; ++i)
            types.add ((ChordType) i);

        return types;
    }

    bool Chord::isValid() const
    {
        return type == customChord || getInfo (type) != nullptr;
    }

    juce::String Chord::getFullName() const
    {
        if (type == customChord)
            return symbol;

        if (auto* info = getInfo (type))
            return info->fullName;

        return {};
    }

    juce::String Chord::getShortName() const
    {
        if (type == customChord)
            return symbol;

        if (auto* info = getInfo (type))
            return info->shortName;

        return {};
    }

    juce::String Chord::getSymbol() const
    {
        if (type == customChord)
            return symbol;

        if (auto* info = getInfo (type))
            return utf8 (info->symbol);

        return {};
    }

    juce::Array<int> Chord::getSteps() const
    {
        if (type == customChord)
            return steps;

        juce::Array<int> result;

        if (auto* info = getInfo (type))
            for (auto s : info->steps)
                result.add (s);

        return result;
    }

    juce::Array<int> Chord::getSteps (int inversion) const
    {
        auto result = getSteps();

        for (int i = 0; i < inversion; ++i)
        {
            const int first = result.isEmpty() ? 0 : result.removeAndReturn (0);
            result.add (first + 12);
        }

        for (int i = 0; i < -inversion; ++i)
        {
            const int last = result.isEmpty() ? 0 : result.removeAndReturn (result.size() - 1);
            result.insert (0, last - 12);
        }

        return result;
    }

    juce::String Chord::toString() const
    {
        juce::StringArray pieces;
        pieces.add (juce::String ((int) type));
        pieces.add (symbol);

        for (auto s : steps)
            pieces.add (juce::String (s));

        if (steps.isEmpty())
            pieces.add ({});

        return pieces.joinIntoString ("|");
    }

    Chord Chord::fromString (const juce::String& text)
    {
        auto pieces = juce::StringArray::fromTokens (text, "|", "");

        if (pieces.size() < 2)
            return Chord (invalidChord);

        const auto t = (ChordType) pieces[0].getIntValue();

        if (t != customChord)
            return Chord (t);

        juce::Array<int> s;

        for (int i = 2; i < pieces.size(); ++i)
            if (pieces[i].isNotEmpty())
                s.add (pieces[i].getIntValue());

        return Chord (s, pieces[1]);
    }

    //==============================================================================
    bool isRomanNumeralChordName (const juce::String& name)
    {
        const auto c = name[0];
        return c == 'I' || c == 'V' || c == 'i' || c == 'v';
    }

    juce::String getChordRootName (const juce::String& name)
    {
        if (isRomanNumeralChordName (name))
            return name;

        return name.substring (0, name.length() > 1 && isAccidental (name[1]) ? 2 : 1);
    }

    juce::String getChordSymbolFromName (const juce::String& name)
    {
        if (isRomanNumeralChordName (name))
            return name;

        return name.substring (name.length() > 1 && isAccidental (name[1]) ? 2 : 1);
    }

    bool chordNameHasSymbol (const juce::String& name, const juce::String& symbol)
    {
        if (isRomanNumeralChordName (name))
            return false;

        auto rest = name;

        if (rest.isNotEmpty() && juce::String ("ABCDEFG").containsChar (rest[0]))
            rest = rest.substring (1);

        if (rest.isNotEmpty() && isAccidental (rest[0]))
            rest = rest.substring (1);

        return rest == symbol;
    }

    juce::String convertOldChordName (const juce::String& name)
    {
        struct OldSymbol { const char* symbol; Chord::ChordType type; };

        static const OldSymbol oldSymbols[] =
        {
            { "maj", Chord::majorTriad },
            { "min", Chord::minorTriad },
            { "dim", Chord::diminishedTriad },
            { "aug", Chord::augmentedTriad },
            { "maj6", Chord::majorSixthChord },
            { "min6", Chord::minorSixthChord },
            { "dom7", Chord::dominantSeventhChord },
            { "maj7", Chord::majorSeventhChord },
            { "min7", Chord::minorSeventhChord },
            { "aug7", Chord::augmentedSeventhChord },
            { "dim7", Chord::diminishedSeventhChord },
            { "\xc3\xb8", Chord::halfDiminishedSeventhChord },
            { "\xc3\xb8" "7", Chord::minorMajorSeventhChord }
        };

        for (auto& old : oldSymbols)
            if (chordNameHasSymbol (name, utf8 (old.symbol)))
                return getChordRootName (name) + Chord (old.type).getSymbol();

        return name;
    }
}
