#pragma once

#include "engine/model/clips/CollectionClip.h"
#include "engine/model/tracks/Track.h"
#include "utilities/AsyncFunctionCaller.h"

#include <atomic>

namespace quellmark::engine
{
    class SelectionManager;
    class TrackOutput;
    class VCAPlugin;
    class VolumeAndPanPlugin;

    //==============================================================================
    /**
        A track that holds other tracks: its state holds their states as children.

        With no plugins, or only VCA and text plugins, it is a plain folder whose VCA
        level applies to the tracks inside it. As soon as it holds any other plugin it
        is a submix that sums its tracks through its plugin chain; nothing is stored
        about that, it follows from the plugin list alone.

        On its lane it shows collection clips, each spanning a run of overlapping clips
        of the audio tracks inside it.

        Message thread only, except getVcaDb(), which the audio thread calls.
    */
    class FolderTrack  : public Track
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<FolderTrack>;

        FolderTrack (Edit&, const juce::ValueTree&);
        ~FolderTrack() override;

        //==============================================================================
        /** The stored name or, when there is none, "Folder" or "Submix" and the folder
            number. */
        juce::String getName() const override;

        void initialise() override;
        void resetDefaultName() override;
        juce::String getSelectableDescription() override;

        bool isFolderTrack() const override                     { return true; }
        bool canContainPlugin (Plugin*) const override;

        /** A submix is never frozen; a plain folder is when any audio track inside is. */
        bool isFrozen (FreezeType) const override;

        /** The direct sub-tracks that are audio tracks or submixes, in list order. */
        juce::Array<Track*> getInputTracks() const override;

        //==============================================================================
        int getNumTrackItems() override;
        TrackItem* getTrackItem (int) override;
        int indexOfTrackItem (TrackItem*) override;
        int getIndexOfNextTrackItemAt (TimePosition) override;
        TrackItem* getNextTrackItemAt (TimePosition) override;

        //==============================================================================
        bool isMuted (bool includeMutingByDestination) const override;
        bool isSolo (bool includeIndirectSolo) const override;
        bool isSoloIsolate (bool includeIndirectSolo) const override;

        void setMute (bool) override;
        void setSolo (bool) override;
        void setSoloIsolate (bool) override;

        //==============================================================================
        /** Regroups the collection clips when they are marked dirty, otherwise only
            refreshes their ranges. A selected collection clip that is regrouped away
            hands its selection on to the new ones holding its clips. */
        void generateCollectionClips (SelectionManager&);

        /** Marks the collection clips of this folder and of every enclosing folder for
            regrouping. */
        void setDirtyClips();

        /** 1 plus the number of folders before this one in a depth-first walk. */
        int getFolderNumber() const;

        /** Whether the name is "Folder " (or the translated kind word and a space)
            followed by nothing but a number. */
        static bool isDefaultFolderName (const juce::String& name, const juce::String& kindWord);

        /** Asked before a plugin enters the folder's list: a second VCA is refused, and
            the first processing plugin turns the folder into a submix (the user is told). */
        bool willAcceptPlugin (Plugin&);

        /** Refreshes the VCA and volume plugins the folder keeps pointers to. */
        void updatePluginPointers();

        /** The level of the folder's VCA at the time, 0 dB when it has none or it is
            bypassed. Called on the audio thread: never waits, and while the message
            thread is swapping the plugin pointers it answers the last level it gave. */
        float getVcaDb (TimePosition);

        /** For a submix, the output of the first audio track inside it; else null. */
        TrackOutput* getSubmixOutput() const;

        VCAPlugin* getVCAPlugin() const;
        VolumeAndPanPlugin* getFolderVolumePlugin() const;

        //==============================================================================
        /** In order of creation, which is time order. */
        juce::ReferenceCountedArray<CollectionClip> collectionClips;

        /** Switching these is not undoable. */
        juce::CachedValue<bool> mute, solo, soloIsolate;

        /** Set while the collection clips must be regrouped. */
        bool dirtyClips = true;

    protected:
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

    private:
        // Guards the two pointers against the message thread swapping them while the
        // audio thread reads through them; the audio thread only ever tries it.
        mutable juce::SpinLock pluginLock;
        juce::ReferenceCountedObjectPtr<VCAPlugin> vcaPlugin;
        juce::ReferenceCountedObjectPtr<VolumeAndPanPlugin> volumePlugin;
        std::atomic<float> lastVcaDb { 0.0f };

        quellmark_utilities::AsyncFunctionCaller pluginPointerUpdater;

        juce::String getKindWord() const;
        bool isSetIndirectly (bool (Track::*question) (bool) const) const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderTrack)
    };
}
