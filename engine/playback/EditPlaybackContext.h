#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Engine;

    /**
        What plays an edit through the devices. It holds the settings that offline
        renders copy from live playback.
    */
    class EditPlaybackContext
    {
    public:
        /** The engine's anti-denormal-noise setting ("addAntiDenormalNoiseXXX"), read
            from the settings store on the first call and kept for the rest of the run. */
        static bool shouldAddAntiDenormalNoise (Engine&);

    private:
        // LATER(EngineNodePlayer): a context made per edit plays the edit's graph.
        EditPlaybackContext() = delete;
    };
}
