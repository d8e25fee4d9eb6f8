#pragma once

#include "engine/utilities/Time.h"

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Edit;

    /** A repeating pattern of timing shifts, one per note of the pattern, that moves
        positions to give a swing or a human feel.

        A shift is counted in notes of the pattern: a shift of s moves a note's start
        by s / 2 of a note at full strength. A note past the end of the shifts has
        the shift 0.
    */
    class GrooveTemplate
    {
    public:
        GrooveTemplate();

        /** Reads a GROOVETEMPLATE element; anything else (or null) gives the default. */
        explicit GrooveTemplate (const juce::XmlElement*);

        GrooveTemplate (const GrooveTemplate&) = default;
        GrooveTemplate& operator= (const GrooveTemplate&) = default;

        void setName (const juce::String& newName)     { name = newName; }

        /** Stores a shift, clamped to -1 .. 1, padding with zeros up to the index. A
            parameterized template stores the shift divided by the strength. */
        void setShiftAt (int index, float shift, float strength);

        /** A new GROOVETEMPLATE element; shifts are written to the nearest thousandth. */
        std::unique_ptr<juce::XmlElement> toXml() const;

        /** True when no shift moves anything: such a template counts as no groove. */
        bool isEmpty() const;

        /** The position moved by the pattern. A template with no notes, or no notes per
            beat, leaves positions where they are. */
        BeatPosition applyToBeat (BeatPosition, float strength) const;
        TimePosition applyToTime (TimePosition, float strength, Edit&) const;

        juce::Array<float> shifts;
        int numberOfNotes = 16;
        int notesPerBeat = 2;
        juce::String name;
        bool parameterized = false;

    private:
        float getShift (double patternIndex, float multiplier) const;

        JUCE_LEAK_DETECTOR (GrooveTemplate)
    };
}
