#pragma once

#include "engine/project/ProjectItemID.h"

#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    class Engine;

    /** Everything a comp render needs, copied from the clip on the message thread so
        that the render never touches the clip. */
    struct CompRenderSnapshot
    {
        explicit CompRenderSnapshot (Engine& e) : engine (e) {}

        Engine& engine;

        /** The clip's takes, in take order. */
        juce::Array<ProjectItemID> takeItemIds;

        /** A deep copy of the comp's TAKE, with its COMPSECTION children. */
        juce::ValueTree comp;

        int takeIndex = -1;

        /** Clip time per second of source. */
        double timeRatio = 1.0;

        /** The clip's offset in seconds. */
        double offset = 0.0;

        /** The longest take's length in seconds of source. */
        double length = 0.0;

        /** The length of the crossfade at each section boundary, in seconds. */
        double crossfade = 0.0;

        JUCE_DECLARE_NON_COPYABLE (CompRenderSnapshot)
    };
}
