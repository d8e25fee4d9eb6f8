#pragma once

#include <juce_core/juce_core.h>
#include "tests/common/TestHelpers.h"
#include "utilities/FileWatcher.h"

namespace quellmark::testing
{
    /** File times come from a coarse clock, so a write made right after another one may
        carry the same time, which watchers rightly don't take for a change. This pumps the
        message loop until the clock has moved well past the file's last write.
    */
    inline void waitUntilTheClockPasses (const juce::File& file)
    {
        const auto written = quellmark_utilities::FileWatcher::getLastWriteTime (file);
        runDispatchLoopUntil ([written] { return juce::Time::currentTimeMillis() > written + 20; });
    }
}
