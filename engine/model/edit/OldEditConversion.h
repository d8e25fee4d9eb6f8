#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    /**
        Brings the XML of edit files written by older versions up to the current
        layout: tempo changes and markers in their current places, renamed element
        types and attributes, numeric item ids, MIDI times in beats and the current
        time-code words.

        Each rule acts only where it finds the old form, so a current file passes
        through almost unchanged. Nothing is reported and nothing fails; the XML is
        rewritten in place. It reads no other state, so it may run on any thread.
    */
    struct OldEditConversion
    {
        /** Rewrites an edit (or another stored state) in place. */
        static void convert (juce::XmlElement&);

        /** Rescales the notes, controllers and system-exclusive events of old MIDI
            sequences from seconds to beats, using the edit's tempo and each clip's
            speed, and turns old per-note expression into its current children. */
        static void convertMidiVersion (juce::XmlElement&);

        /** The same conversion for a tree: written out as XML, converted and read back.
            An invalid tree comes back unchanged. */
        static juce::ValueTree convertState (const juce::ValueTree&);
    };
}
