#include "engine/plugins/internal/ScopedPluginDisabler.h"

#include "engine/model/tracks/AudioTrack.h"

namespace quellmark::engine
{
    ScopedPluginDisabler::ScopedPluginDisabler (AudioTrack& track, juce::Range<int> indexRange)
        : plugins (track.pluginList.getPlugins())
    {
        const auto start = std::max (0, indexRange.getStart());
        range = { start, juce::jlimit (start, std::max (start, plugins.size()), indexRange.getEnd()) };

        for (auto* p : plugins)
            wasEnabled.add (p->isEnabled());

        for (int i = range.getStart(); i < range.getEnd(); ++i)
            setEnabledWithoutUndo (*plugins.getObjectPointerUnchecked (i), false);
    }

    ScopedPluginDisabler::~ScopedPluginDisabler()
    {
        for (int i = range.getStart(); i < range.getEnd(); ++i)
            setEnabledWithoutUndo (*plugins.getObjectPointerUnchecked (i), wasEnabled[i]);
    }

    void ScopedPluginDisabler::setEnabledWithoutUndo (Plugin& p, bool shouldBeEnabled)
    {
        p.enabled.setValue (shouldBeEnabled || ! p.canBeDisabled(), nullptr);
    }
}
