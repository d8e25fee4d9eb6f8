#pragma once

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/edit/EditSnapshot.h"
#include "engine/model/export/RenderOptions.h"
#include "engine/project/ProjectItemID.h"
#include "utilities/AsyncFunctionCaller.h"

#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /**
        A clip that plays another edit of the project (named by its "source" item id),
        rendered to an audio file. The other edit is never opened live: the clip reads
        its snapshot, renders it through the render manager and plays the result like
        any audio clip.

        The render file is named by a hash of everything that changes the result (the
        referenced edit and every edit nested in it, the render options and the reverse
        setting), so an unchanged clip finds its earlier render again. Message thread.
    */
    class EditClip  : public AudioClipBase,
                      private EditSnapshot::Listener
    {
    public:
        EditClip (const juce::ValueTree&, EditItemID, ClipOwner&, ProjectItemID sourceID);
        ~EditClip() override;

        void initialise() override;
        void sourceMediaChanged() override;
        bool isMidi() const override                            { return false; }
        void copyPropertiesFrom (Clip&) override;

        TimeDuration getSourceLength() const override;
        AudioFile getPlayedAudioFile() const override;
        juce::File getOriginalFile() const override;
        juce::int64 getContentHash() const override                    { return (juce::int64) lastHash; }
        AudioFileInfo getWaveInfo() const override              { return waveInfo; }
        bool wantsRenderedSource() const override;
        RenderManager::Job::Ptr createSourceRenderJob (const AudioFile&) override;
        void onSourceRenderDone() override;
        juce::String getRenderStatusText() override;
        juce::String getClipStatusText() override;
        bool allowsClipEffects() const override                    { return false; }
        bool playsFile (const AudioFile&) override;

        juce::String getSelectableDescription() override;
        void changed() override;

        //==============================================================================
        /** Recomputes the hash that names the render; a new hash schedules a render. */
        juce::uint64 generateHash();

        /** Listens to the referenced edit and every edit nested in it, and to no other. */
        void updateReferencedEdits();

        /** What the render will be: the render options' format over the source length
            (5 seconds when that is 0). */
        void updateWaveInfo();

        /** Takes tempo, time signature and key from the referenced edit; with
            updateLength the clip's length follows the host tempo, too. */
        void updateLoopInfoBasedOnSource (bool updateLength);

        //==============================================================================
        RenderOptions& getRenderOptions() const noexcept        { return *renderOptions; }
        ProjectItemID getSourceID() const;
        EditSnapshot::Ptr getSourceSnapshot() const noexcept    { return sourceSnapshot; }
        const juce::ReferenceCountedArray<EditSnapshot>& getReferencedEdits() const noexcept  { return referencedEdits; }

        bool getCopyColour() const                              { return copyColour.get(); }
        bool getTrimToMarker() const                            { return trimToMarker.get(); }
        bool isRenderEnabled() const                            { return renderEnabled.get(); }

        void setCopyColour (bool b)                             { copyColour = b; }
        void setTrimToMarker (bool b)                           { trimToMarker = b; }
        void setRenderEnabled (bool b)                          { renderEnabled = b; }

    protected:
        void fillLoopInfoDefaults() override;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    private:
        juce::CachedValue<bool> copyColour, trimToMarker, renderEnabled;
        quellmark_utilities::AsyncFunctionCaller updater;
        ProjectItemID lastSourceID;
        EditSnapshot::Ptr sourceSnapshot;
        juce::ReferenceCountedArray<EditSnapshot> referencedEdits;
        AudioFileInfo waveInfo;
        juce::uint64 lastHash = 0;
        std::unique_ptr<RenderOptions> renderOptions;
        bool isUpdatingSource = false;

        bool hasValidSnapshot() const;
        void editChanged (EditSnapshot&) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditClip)
    };
}
