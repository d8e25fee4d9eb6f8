#pragma once

#include "engine/model/automation/MacroParameterList.h"
#include "engine/model/edit/EditItem.h"
#include "engine/plugins/PluginList.h"
#include "engine/selection/Selectable.h"
#include "engine/utilities/Time.h"
#include "engine/utilities/ValueConverters.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>

namespace quellmark::engine
{
    class AudioTrack;
    class AutomatableEditItem;
    class AutomatableParameter;
    class Clip;
    class FolderTrack;
    class ModifierList;
    class TrackItem;
    class TrackList;
    class VolumeAndPanPlugin;

    //==============================================================================
    /**
        The base of every kind of track: a counted view of one track state of the edit.

        A track owns its plugin list, modifiers and macro parameters, and while its
        state has child track states, the list of its sub-tracks, so that the tracks of
        an edit form a tree. The kinds refine the mute, solo, plugin and track-item
        questions through the virtual operations.

        The edit creates tracks from their states and calls initialise() at once.
        Message thread only, except cachedIsAudible, which the audio thread reads.
    */
    class Track  : public EditItem,
                   public Selectable,
                   public juce::ReferenceCountedObject,
                   public MacroParameterElement,
                   protected juce::ValueTree::Listener,
                   private juce::AsyncUpdater
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Track>;
        using Array = juce::ReferenceCountedArray<Track>;

        /** How a track's output is replaced by a rendered file; anyFreeze only asks. */
        enum class FreezeType
        {
            groupFreeze,
            individualFreeze,
            anyFreeze
        };

        Track (Edit&, const juce::ValueTree&, double defaultHeight, double minHeight, double maxHeight);
        ~Track() override;

        //==============================================================================
        juce::String getName() const override;

        /** Builds the plugins and sub-tracks; kinds call this first from their own. */
        virtual void initialise();

        /** Has every plugin write its live state into its state tree. */
        virtual void flushStateToValueTree();

        /** Removes a stored name that is only the kind's automatic default. */
        virtual void resetDefaultName() {}

        virtual bool isAudioTrack() const                       { return false; }
        virtual bool isAutomationTrack() const                  { return false; }
        virtual bool isFolderTrack() const                      { return false; }
        virtual bool isMarkerTrack() const                      { return false; }
        virtual bool isTempoTrack() const                       { return false; }
        virtual bool isChordTrack() const                       { return false; }
        virtual bool isArrangerTrack() const                    { return false; }
        virtual bool isMasterTrack() const                      { return false; }

        virtual bool canContainPlugin (Plugin*) const = 0;

        virtual bool isFrozen (FreezeType) const                { return false; }
        virtual void setFrozen (bool, FreezeType)               {}

        virtual bool isSidechainSource() const                  { return false; }
        virtual juce::Array<Track*> getInputTracks() const      { return {}; }

        /** By default the first clip with this id on a direct sub-track. */
        virtual Clip* findClipForID (EditItemID) const;

        //==============================================================================
        /** The items this track shows on its lane, in start order. */
        virtual int getNumTrackItems()                          { return 0; }
        virtual TrackItem* getTrackItem (int)                   { return nullptr; }
        virtual int indexOfTrackItem (TrackItem*)               { return -1; }

        /** The index of the item under the time or of the next one after it. */
        virtual int getIndexOfNextTrackItemAt (TimePosition)    { return -1; }
        virtual TrackItem* getNextTrackItemAt (TimePosition)    { return nullptr; }

        /** Makes room at the time: the automation of the plugin parameters holds the value
            it had there flat across the gap, and everything after moves later. */
        virtual void insertSpaceIntoTrack (TimePosition, TimeDuration);

        //==============================================================================
        virtual bool isMuted (bool /*includeMutingByDestination*/) const   { return false; }
        virtual bool isSolo (bool /*includeIndirectSolo*/) const           { return false; }
        virtual bool isSoloIsolate (bool /*includeIndirectSolo*/) const    { return false; }

        virtual void setMute (bool)                             {}
        virtual void setSolo (bool)                             {}
        virtual void setSoloIsolate (bool)                      {}

        //==============================================================================
        virtual bool containsPlugin (const Plugin*) const;
        virtual Plugin::Array getAllPlugins() const;
        virtual void sendMirrorUpdateToAllPlugins (Plugin& changedPlugin) const;

        /** Whether the track is heard, given whether any track of the edit is soloed. */
        virtual bool isAudible (bool areAnyTracksSolo) const;

        //==============================================================================
        /** Keeps the first 64 characters; writes (undoably) only a change. */
        void setName (const juce::String&);

        /** Audio and folder tracks only. */
        void setTrackImage (const juce::String&);

        /** Stored joined with "|", with every space turned into "_". */
        void setTags (const juce::StringArray&);
        const juce::StringArray& getTags() const noexcept       { return tagsArray; }

        //==============================================================================
        Track* getParentTrack() const;
        FolderTrack* getParentFolderTrack() const;

        /** The parent of the state when it is a track state, else an invalid tree. */
        juce::ValueTree getParentTrackState() const;

        /** 0 on the edit's top level. */
        int getTrackDepth() const;

        /** Whether the given track is an ancestor of this one. */
        bool isAChildOf (const Track&) const;

        /** The sub-tracks in list order or, recursively, every descendant depth first. */
        juce::Array<Track*> getAllSubTracks (bool recursive) const;
        juce::Array<AudioTrack*> getAllAudioSubTracks (bool recursive) const;

        /** Null while the state holds no child track states. */
        TrackList* getSubTrackList() const noexcept             { return trackList.get(); }

        /** The position in a depth-first walk of all tracks of the edit, or -1. */
        int getIndexInEditTrackList() const;

        /** The track delta places away among the siblings (inSameParent) or in the
            depth-first walk of all tracks; null when that lies outside. */
        Track* getSiblingTrack (int delta, bool inSameParent) const;

        void updateTrackList();
        void updateCachedParent();

        //==============================================================================
        /** The "process" flag; with includeParents false as soon as any parent is off. */
        bool isProcessing (bool includeParents) const;

        /** Whether some enclosing folder sums its tracks through processing plugins. */
        bool isPartOfSubmix() const;

        /** Whether the list holds a plugin other than a VCA or text plugin. */
        bool containsAnyProcessingPlugins() const;

        /** The bits mute and solo buttons show: 1 solo lit, 2 solo flashing, 4 isolate,
            8 mute lit, 16 mute flashing (5 and 6 add solo to isolate). */
        int getMuteAndSoloLightState() const;

        //==============================================================================
        /** The last volume and pan plugin of the track's list, or null. */
        VolumeAndPanPlugin* getVolumePlugin() const;

        /** The last plugin of the kind in the track's list, or null. */
        template <typename PluginType>
        PluginType* findLastPluginOfType() const
        {
            const auto plugins = pluginList.getPlugins();

            for (int i = plugins.size(); --i >= 0;)
                if (auto* p = dynamic_cast<PluginType*> (plugins.getObjectPointerUnchecked (i)))
                    return p;

            return nullptr;
        }

        bool hasFreezePointPlugin() const;

        /** Disables every plugin that may be disabled (volume and VCA aside) when any of
            them is enabled, otherwise enables them all. */
        void toggleAllPluginsEnabled();

        juce::Array<AutomatableEditItem*> getAllAutomatableEditItems() const;
        juce::ReferenceCountedArray<AutomatableParameter> getAllAutomatableParams() const;

        /** Records (undoably) the parameter the automation lane shows, or none. */
        void setShownAutomationParameter (const juce::ReferenceCountedObjectPtr<AutomatableParameter>&);
        AutomatableParameter* getCurrentlyShownAutoParam() const noexcept   { return currentAutoParam.get(); }
        void refreshCurrentAutoParam();

        /** Called when a plugin, modifier, rack type or macro parameter goes away. */
        void clearShownAutomationParameterFor (EditItemID);

        //==============================================================================
        const double defaultTrackHeight, minTrackHeight, maxTrackHeight;

        juce::ValueTree state;
        PluginList pluginList;

        std::unique_ptr<ModifierList> modifierList;

        juce::CachedValue<juce::String> name;
        juce::CachedValue<bool> hidden, process;
        juce::CachedValue<EditItemID> currentAutoParamPluginID;
        juce::CachedValue<juce::String> currentAutoParamTag;
        juce::CachedValue<juce::Colour> colour;
        juce::CachedValue<juce::String> imageIdOrData, tags;

        juce::StringArray tagsArray;
        bool imageChanged = false;

        /** Written by the edit whenever it works out mute and solo; read by playback. */
        std::atomic<bool> cachedIsAudible { true };

    protected:
        /** Over items sorted by start: the index of the item under the time, or of the
            next one after it (the count when the time lies past the last item's end). */
        static int findIndexOfNextItemAt (const juce::Array<TrackItem*>& sortedItems, TimePosition);

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
        void valueTreeParentChanged (juce::ValueTree&) override;

        /** Makes the sub-tracks forget this track as their parent. A track being
            destroyed is no longer whole, and sub-tracks (and their clips) that look for
            their folder while they go with it, or after, must not reach it. */
        void detachSubTracks() noexcept;

    private:
        juce::ReferenceCountedObjectPtr<AutomatableParameter> currentAutoParam;
        std::unique_ptr<TrackList> trackList;
        juce::WeakReference<Selectable> parentTrack;
        FolderTrack* cachedParentFolderTrack = nullptr;

        void parseTags();
        void updatePluginProcessingFlags();
        void handleAsyncUpdate() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Track)
    };

    /** The first parameter of the edit owned by the item with that id and carrying that
        parameter id; null for an invalid owner or an empty parameter id. */
    juce::ReferenceCountedObjectPtr<AutomatableParameter> findAutomatableParameter (Edit&, EditItemID ownerID, const juce::String& paramID);
}
