#pragma once

#include "engine/plugins/Plugin.h"

#include <memory>

namespace quellmark::engine
{
    class Clip;
    class SelectionManager;
    class Track;
    class VCAPlugin;
    class VolumeAndPanPlugin;

    //==============================================================================
    /**
        The ordered plugins of a track, a clip or the edit's master list, kept in step
        with the PLUGIN children of the owner's state. Operations change the tree; the
        list follows it, so undo and other views keep it right too.
    */
    class PluginList
    {
    public:
        explicit PluginList (Edit&);
        ~PluginList();

        /** Binds the list to the owner's state and makes the plugins of its PLUGIN
            children. Until then the list is empty. */
        void initialise (const juce::ValueTree& parentState);

        /** Lets every plugin go; the list is empty and unbound afterwards. */
        void releaseObjects();

        Edit& edit;
        juce::ValueTree state;

        void setTrackAndClip (Track*, Clip*);
        Track* getOwnerTrack() const noexcept                   { return ownerTrack; }
        Clip* getOwnerClip() const noexcept                     { return ownerClip; }

        //==============================================================================
        /** The plugins in list order, as counted references. */
        Plugin::Array getPlugins() const;

        int size() const;
        Plugin* operator[] (int index) const;
        int indexOf (const Plugin*) const;
        bool contains (const Plugin*) const;

        /** Inserts a plugin made from the state before the plugin at the index (at the
            end for an index outside the list), through the edit's undo manager, and
            selects it when a selection manager is given. A state that already has a
            parent is moved. Returns the new plugin, or null when none can be made. */
        Plugin::Ptr insertPlugin (const juce::ValueTree& pluginState, int index, SelectionManager* = nullptr);

        /** With useVCA a VCA plugin, otherwise a volume-and-pan plugin followed by a
            level meter, each added at the end. */
        void addDefaultTrackPlugins (bool useVCA);

        /** The first plugin of that kind in list order, or null (also before initialise). */
        VCAPlugin* findFirstVCAPlugin() const;
        VolumeAndPanPlugin* findFirstVolumeAndPanPlugin() const;

    private:
        struct ObjectList;
        std::unique_ptr<ObjectList> list;
        Track* ownerTrack = nullptr;
        Clip* ownerClip = nullptr;

        template <typename PluginType>
        PluginType* findFirstPluginOfType() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginList)
    };
}
