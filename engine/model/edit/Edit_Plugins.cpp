#include "engine/model/edit/Edit.h"

#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/automation/MacroParameter.h"
#include "engine/model/automation/ModifierTimer.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/MasterTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/plugins/PluginList.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/CrashTracer.h"

// The edit's plugins and parameters: the master volume, mirrored plugins, low-latency
// monitoring and the modifier clocks.

namespace quellmark::engine
{
    juce::ReferenceCountedObjectPtr<VolumeAndPanPlugin> Edit::getMasterVolumePlugin() const
    {
        return masterVolumePlugin;
    }

    juce::ReferenceCountedArray<AutomatableParameter> Edit::getAllAutomatableParameters (bool includeTrackParameters) const
    {
        juce::ReferenceCountedArray<AutomatableParameter> params;

        if (masterVolumePlugin != nullptr)
        {
            params.add (masterVolumePlugin->volParam);
            params.add (masterVolumePlugin->panParam);
        }

        for (auto macro : getGlobalMacros().getMacroParameters())
            params.add (macro);

        for (auto plugin : masterPluginList->getPlugins())
        {
            for (auto macro : plugin->getMacroParameters())
                params.add (macro);

            params.addArray (plugin->getAutomatableParameters());
        }

        if (includeTrackParameters)
        {
            auto master = getMasterTrack();

            visitAllTracksRecursive ([&] (Track& t)
                                     {
                                         if (static_cast<Track*> (master) == &t)
                                             return true;

                                         for (auto macro : t.getMacroParameters())
                                             params.add (macro);

                                         params.addArray (t.getAllAutomatableParams());
                                         return true;
                                     });
        }

        return params;
    }

    void Edit::setMasterFaderPosition (float position)
    {
        if (auto masterVolume = getMasterVolumePlugin(); masterVolume != nullptr && masterVolume->volParam != nullptr)
            masterVolume->volParam->setParameter (position, juce::sendNotificationSync);
    }

    void Edit::setMasterPanPosition (float pan)
    {
        if (auto masterVolume = getMasterVolumePlugin(); masterVolume != nullptr && masterVolume->panParam != nullptr)
            masterVolume->panParam->setParameter (pan, juce::sendNotificationSync);
    }

    void Edit::setPluginsDisabledForLowLatency (const juce::Array<EditItemID>& ids)
    {
        for (auto plugin : getAllPlugins (*this, false))
        {
            if (ids.contains (plugin->itemID))
                plugin->setEnabled (false);
            else if (lowLatencyDisabledPlugins.contains (plugin->itemID))
                plugin->setEnabled (true);
        }

        lowLatencyDisabledPlugins = ids;
    }

    void Edit::initialiseAllPlugins()
    {
        CRASH_TRACER

        for (auto plugin : getAllPlugins (*this, true))
            plugin->initialiseFully();
    }

    void Edit::sendSourceFileUpdate()
    {
        CRASH_TRACER

        // Which file a source names may have changed (a replaced project item, a save
        // under a new name): clips of audio tracks resolve their sources again, then
        // plugins reload theirs.
        visitAllTracks ([] (Track& t)
        {
            if (auto* at = dynamic_cast<AudioTrack*> (&t))
                for (auto* clip : at->getClips())
                    clip->sourceMediaChanged();

            return true;
        }, true);

        for (auto plugin : getAllPlugins (*this, true))
            plugin->reloadSourceFiles();
    }

    //==============================================================================
    void Edit::registerModifierTimer (ModifierTimer& timer)
    {
        const juce::ScopedLock sl (modifierTimerLock);
        modifierTimers.add (&timer);
    }

    void Edit::unregisterModifierTimer (ModifierTimer& timer)
    {
        const juce::ScopedLock sl (modifierTimerLock);
        modifierTimers.removeFirstMatchingValue (&timer);
    }

    void Edit::advanceModifierTimers (TimePosition editTime, int numSamples)
    {
        // The audio thread must never wait for the message thread: when the list is
        // being changed, the clocks simply skip this block.
        const juce::ScopedTryLock sl (modifierTimerLock);

        if (! sl.isLocked())
            return;

        for (auto timer : modifierTimers)
            timer->onBlockStart (toSeconds (editTime), numSamples);
    }

    void Edit::sendMirrorUpdateToAllPlugins (Plugin& changedPlugin) const
    {
        CRASH_TRACER

        visitAllTracksRecursive ([&changedPlugin] (Track& t)
                                 {
                                     t.sendMirrorUpdateToAllPlugins (changedPlugin);
                                     return true;
                                 });

        for (auto p : masterPluginList->getPlugins())
            p->updateFromMirroredPlugin (changedPlugin);
    }

    void Edit::flushPluginState (Plugin& plugin)
    {
        if (! pluginsWithChangedState.contains (&plugin))
            return;

        plugin.flushPluginStateToValueTree();
        pluginsWithChangedState.removeAllInstancesOf (&plugin);
    }
}
