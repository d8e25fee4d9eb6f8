#pragma once

#include "engine/utilities/AtomicWrapper.h"

#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    /** A clip's volume, pan and mute, bound to its state by the clip kind and shared
        with the clip's playback node, which reads them without locks. */
    struct ClipLevel
    {
        juce::CachedValue<AtomicWrapper<float>> dbGain, pan;
        juce::CachedValue<AtomicWrapper<bool>> mute;
    };
}
