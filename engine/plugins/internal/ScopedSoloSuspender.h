#pragma once

#include "engine/model/tracks/Track.h"

namespace quellmark::engine
{
    class Edit;

    /**
        Switches off every track's own solo and solo-isolate flags for as long as it
        lives, then switches them on again for the tracks that had them.
    */
    class ScopedSoloSuspender
    {
    public:
        explicit ScopedSoloSuspender (Edit&);
        ~ScopedSoloSuspender();

    private:
        Track::Array soloed, isolated;

        JUCE_DECLARE_NON_COPYABLE (ScopedSoloSuspender)
    };
}
