#pragma once

#include "engine/utilities/Time.h"

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    /** How a clip snaps its MIDI events to a grid: off, or a step in beats with a
        proportion (1 moves an event fully onto the grid, 0.5 half way). */
    class QuantisationType
    {
    public:
        /** Quantising off. */
        QuantisationType() = default;

        QuantisationType (double stepInBeats, float proportionToApply)
            : stepBeats (juce::jmax (0.0, stepInBeats)),
              proportion (juce::jlimit (0.0f, 1.0f, proportionToApply))
        {
        }

        bool isEnabled() const noexcept             { return stepBeats > 0.0; }
        double getStepBeats() const noexcept        { return stepBeats; }
        float getProportion() const noexcept        { return proportion; }

        /** The beat moved towards the grid point floor (beat / step + adjustment) * step;
            0.5 gives the nearest grid point. */
        BeatPosition roundBeat (BeatPosition beat, double adjustment) const noexcept
        {
            if (! isEnabled())
                return beat;

            const auto b = beat.inUnits();
            const auto q = std::floor (b / stepBeats + adjustment) * stepBeats;

            if (proportion == 1.0f)
                return BeatPosition::fromUnits (q);

            return BeatPosition::fromUnits (b + (q - b) * (double) proportion);
        }

    private:
        double stepBeats = 0.0;
        float proportion = 1.0f;
    };
}
