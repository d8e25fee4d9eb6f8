#include "engine/model/clips/PluginUnloadInhibitor.h"

#include "engine/utilities/RunOnMessageThread.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr int jobCheckIntervalMs = 30000;
    }

    PluginUnloadInhibitor::PluginUnloadInhibitor (Plugin::Ptr p, std::function<void()> cb)
        : plugin (std::move (p)), callback (std::move (cb))
    {
        jassert (plugin != nullptr);

        if (plugin->processing.get() && callback)
            callback();
    }

    PluginUnloadInhibitor::~PluginUnloadInhibitor()
    {
        stopTimer();

        if (count > 0)
            switchProcessing (false);
    }

    void PluginUnloadInhibitor::acquire()
    {
        bool wasFirst = false;

        {
            const juce::ScopedLock sl (lock);
            wasFirst = count++ == 0;
        }

        if (wasFirst)
            switchProcessing (true);
    }

    void PluginUnloadInhibitor::release()
    {
        bool wasLast = false;

        {
            const juce::ScopedLock sl (lock);
            jassert (count > 0);
            wasLast = --count == 0;
        }

        if (wasLast)
            switchProcessing (false);
    }

    void PluginUnloadInhibitor::holdForJob (ClipEffect::ClipEffectRenderJob::Ptr job)
    {
        // The timer holds the plugin once for all the jobs it watches.
        if (! isTimerRunning())
            acquire();

        {
            const juce::ScopedLock sl (lock);
            jobs.add (std::move (job));
        }

        startTimer (jobCheckIntervalMs);
    }

    void PluginUnloadInhibitor::timerCallback()
    {
        {
            const juce::ScopedLock sl (lock);

            for (int i = jobs.size(); --i >= 0;)
            {
                auto* job = jobs.getObjectPointerUnchecked (i);

                if (job->progress.load() < 1.0f && job->getReferenceCount() > 1)
                    return;

                jobs.remove (i);
            }
        }

        stopTimer();
        release();
    }

    void PluginUnloadInhibitor::switchProcessing (bool shouldProcess)
    {
        runOnMessageThreadAndWait ([this, shouldProcess]
        {
            plugin->processing = shouldProcess;

            if (callback)
                callback();
        });
    }
}
