#pragma once

#include "engine/model/clips/effects/ClipEffect.h"
#include "engine/plugins/Plugin.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace quellmark::engine
{
    /**
        Keeps the plugin of a clip effect loaded ("process" on) only while something
        needs it: an open editor, a render being built, or render jobs still running.

        Holds may be taken on any thread; the plugin is switched on and off on the
        message thread while the caller waits.
    */
    class PluginUnloadInhibitor  : private juce::Timer
    {
    public:
        /** The callback runs after every switch; it also runs at once when the plugin
            is already processing. */
        PluginUnloadInhibitor (Plugin::Ptr, std::function<void()> callback);

        /** Switches the plugin off when holds remain. */
        ~PluginUnloadInhibitor() override;

        void acquire();
        void release();

        /** Keeps the plugin loaded until the job has finished, checked every 30 seconds.
            A job that nobody but the inhibitor holds any more (its chain was cancelled
            or deleted) can never finish, so it counts as finished. */
        void holdForJob (ClipEffect::ClipEffectRenderJob::Ptr);

    private:
        juce::CriticalSection lock;
        int count = 0;
        Plugin::Ptr plugin;
        juce::ReferenceCountedArray<ClipEffect::ClipEffectRenderJob> jobs;
        std::function<void()> callback;

        void switchProcessing (bool shouldProcess);
        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginUnloadInhibitor)
    };
}
