#include "engine/plugins/PluginCache.h"

#include "engine/model/edit/Edit.h"
#include "engine/plugins/PluginManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"

namespace quellmark::engine
{
    PluginCache::PluginCache (Edit& e)
        : edit (e)
    {
        startTimer (1000);
    }

    PluginCache::~PluginCache()
    {
        stopTimer();

        Plugin::Array toRelease;

        {
            const juce::ScopedLock sl (lock);
            toRelease.swapWith (activePlugins);
        }
    }

    Plugin::Ptr PluginCache::getPluginFor (const juce::ValueTree& pluginState) const
    {
        const juce::ScopedLock sl (lock);

        for (auto* p : activePlugins)
            if (p->state == pluginState)
                return p;

        return {};
    }

    Plugin::Ptr PluginCache::getPluginFor (EditItemID id) const
    {
        if (id.isInvalid())
            return {};

        const juce::ScopedLock sl (lock);

        for (auto* p : activePlugins)
            if (p->itemID == id)
                return p;

        return {};
    }

    Plugin::Ptr PluginCache::getOrCreatePluginFor (const juce::ValueTree& pluginState)
    {
        if (! pluginState.hasType (IDs::PLUGIN))
            return {};

        if (auto existing = getPluginFor (pluginState))
            return existing;

        auto p = edit.engine.getPluginManager().createNewPlugin ({ edit, pluginState, false });

        if (p == nullptr)
            return {};

        p->initialiseFully();

        const juce::ScopedLock sl (lock);

        // Another thread may have made one for the same state meanwhile: keep the first.
        for (auto* other : activePlugins)
            if (other->state == pluginState)
                return other;

        activePlugins.add (p);
        return p;
    }

    Plugin::Array PluginCache::getPlugins() const
    {
        const juce::ScopedLock sl (lock);
        return activePlugins;
    }

    void PluginCache::timerCallback()
    {
        Plugin::Array unused;

        {
            const juce::ScopedLock sl (lock);

            for (int i = activePlugins.size(); --i >= 0;)
                if (activePlugins.getObjectPointerUnchecked (i)->getReferenceCount() == 1)
                    unused.add (activePlugins.removeAndReturn (i));
        }

        // The plugins are deleted here, outside the lock, when `unused` goes.
    }
}
