#pragma once

#include "engine/plugins/Plugin.h"

namespace quellmark::engine
{
    class AudioTrack;

    /**
        Disables the plugins of a track's list whose index lies in a range for as long
        as it lives, then gives each of them back the enabled state it had. The switch
        is not undoable: it is no edit of the user's.
    */
    class ScopedPluginDisabler
    {
    public:
        /** The range's start is limited to 0 or more, its end to the list's size and to
            at least the start. */
        ScopedPluginDisabler (AudioTrack&, juce::Range<int> indexRange);
        ~ScopedPluginDisabler();

    private:
        Plugin::Array plugins;
        juce::Array<bool> wasEnabled;
        juce::Range<int> range;

        static void setEnabledWithoutUndo (Plugin&, bool);

        JUCE_DECLARE_NON_COPYABLE (ScopedPluginDisabler)
    };
}
