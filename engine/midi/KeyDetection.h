#pragma once

#include "engine/midi/Scale.h"

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class MidiNote;

    /** One scored key: how well a set of notes fits it. */
    struct KeyCandidate
    {
        double score = 0.0;                 ///< correlation, -1 .. 1
        int root = 0;                       ///< the tonic's pitch class, 0 .. 11
        Scale::ScaleType scale = Scale::major;  ///< major or minor only
    };

    /** Scores the 24 major and minor keys for the notes (weighted by their lengths),
        ascending, the most likely key last. Notes that weigh every pitch class the
        same (or no notes) give no candidates. */
    juce::Array<KeyCandidate> getKeyCandidates (const juce::Array<MidiNote*>& notes);
}
