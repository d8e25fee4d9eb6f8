#pragma once

#include "engine/model/automation/AutomatableEditItem.h"
#include "engine/model/automation/MacroParameterList.h"
#include "engine/model/edit/Exportable.h"
#include "engine/selection/Selectable.h"

#include <atomic>

namespace quellmark::engine
{
    class PluginList;

    /** What a plugin is made from: its edit and its PLUGIN state. A new plugin
        (one just inserted rather than loaded) may set up its state further. */
    struct PluginCreationInfo
    {
        Edit& edit;
        juce::ValueTree state;
        bool isNewPlugin = false;
    };

    //==============================================================================
    /**
        The base of every processor on a track, a clip or the master list.

        Its state is a PLUGIN tree whose "type" names its kind; the edit's plugin cache
        makes one live plugin per state.
    */
    class Plugin  : public juce::ReferenceCountedObject,
                    public AutomatableEditItem,
                    public Selectable,
                    public MacroParameterElement,
                    public Exportable,
                    private juce::ValueTree::Listener
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Plugin>;
        using Array = juce::ReferenceCountedArray<Plugin>;

        explicit Plugin (const PluginCreationInfo&);
        ~Plugin() override;

        /** Plugins that use media files override these; by default there are none. */
        juce::Array<ItemReference> getReferencedItems() override                        { return {}; }
        void reassignReferencedItem (const ItemReference&, ProjectItemID, double) override  {}

        juce::ValueTree state;

        /** The type word stored in the state's "type". */
        virtual juce::String getPluginType() = 0;

        juce::String getSelectableDescription() override        { return getName(); }

        /** Finishes setting up what only a plugin in use needs. */
        virtual void initialiseFully() {}

        //==============================================================================
        /** Safe on any thread. */
        bool isEnabled() const noexcept                         { return enabledFlag.load (std::memory_order_relaxed); }

        /** A plugin that can't be disabled stays enabled. */
        virtual void setEnabled (bool);
        virtual bool canBeDisabled()                            { return true; }

        virtual bool canBeAddedToMasterTrack()                  { return true; }
        virtual bool takesAudioInput()                          { return true; }
        virtual bool takesMidiInput()                           { return false; }

        virtual bool hasNameForMidiNoteNumber (int /*note*/, int /*midiChannel*/, juce::String&)  { return false; }
        virtual bool hasNameForMidiProgram (int /*program*/, int /*bank*/, juce::String&)         { return false; }
        virtual bool hasNameForMidiBank (int /*bank*/, juce::String&)                            { return false; }

        /** Writes any live state that is not yet in the state tree. */
        virtual void flushPluginStateToValueTree() {}

        /** Copies the other plugin's state when this one mirrors it. */
        virtual void updateFromMirroredPlugin (Plugin&) {}

        /** The owning track's name or colour changed. */
        virtual void trackPropertiesChanged() {}

        virtual void reloadSourceFiles() {}

        //==============================================================================
        /** The list that holds this plugin, or null. */
        PluginList* getOwnerList() const noexcept               { return ownerList; }

        /** Takes the state out of its parent through the edit's undo manager; the list
            that held the plugin then lets it go. */
        virtual void deleteFromParent();
        void removeFromParent();

        //==============================================================================
        juce::CachedValue<bool> enabled, processing, frozen;
        juce::CachedValue<EditItemID> sidechainSourceID;

    private:
        friend class PluginList;
        PluginList* ownerList = nullptr;
        std::atomic<bool> enabledFlag { true };

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Plugin)
    };
}
