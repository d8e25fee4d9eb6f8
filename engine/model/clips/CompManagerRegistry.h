#pragma once

#include "engine/model/clips/LiveManagerRegistry.h"

namespace quellmark::engine
{
    class Clip;
    class CompManager;

    /** The engine's list of live comp managers. */
    class CompManagerRegistry  : public LiveManagerRegistry<CompManager>
    {
    public:
        /** The live comp manager of the clip, or a new one (not yet initialised) for a
            wave or MIDI clip; null for other clip kinds. */
        static juce::ReferenceCountedObjectPtr<CompManager> getOrCreate (CompManagerRegistry&, Clip&);
    };
}
