#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Engine;

    /** The engine's writer of recorded audio: takes hand their recorded blocks to it
        so that the audio thread never waits for a disk. */
    class WaveInputRecordingThread
    {
    public:
        explicit WaveInputRecordingThread (Engine&);
        ~WaveInputRecordingThread();

        Engine& engine;

    private:
        JUCE_DECLARE_NON_COPYABLE (WaveInputRecordingThread)
    };
}
