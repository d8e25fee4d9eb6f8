#pragma once

#include "engine/audio_files/AudioFile.h"
#include "engine/model/clips/CompManager.h"
#include "engine/project/ProjectItem.h"
#include "engine/project/ProjectItemID.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace quellmark::engine
{
    class AudioFileWriter;
    class Edit;
    class SmartThumbnail;
    class WaveAudioClip;
    struct CompRenderSnapshot;

    //==============================================================================
    /**
        The comp manager of a wave clip. A wave comp has no audio of its own: its
        sections are rendered in the background into one file (crossfading at each
        section boundary) named by the comp's hash, which the clip then plays.

        Flattening makes that file a project item and the comp the clip's only take.

        Message thread only, except renderTake, which runs on a render job's thread.
    */
    class WaveCompManager  : public CompManager,
                             private juce::Timer
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<WaveCompManager>;

        /** Works on the clip's TAKES (created with undo when missing); every comp gets a
            project item id of its own. */
        explicit WaveCompManager (WaveAudioClip&);
        ~WaveCompManager() override;

        //==============================================================================
        /** The item-id half of the take's ProjectItemID; 0 for a missing take. */
        juce::int64 getTakeHashSeed (int takeIndex) const override;

        /** The take file's length in seconds; 0 when it can't be read. */
        double getTakeContentLength (int takeIndex) const override;

        double getContentOffset() const override;
        double getClipLoopLength() const override;
        bool isAutoTempoOn() const override;

        /** The tempo that the first take's loop information gives. */
        double getSourceBpm() const override;

        /** Warns about tempo changes (comp editing isn't aligned with them) and about
            reversing (only the render is reversed). */
        juce::String getCompWarningText() const override;

        float getCompRenderProgress() const override;

        /** Tidies the current comp's sections and renders it 500 ms after the last call. */
        void triggerCompRender() override;

        /** Waits for the comp's render, then makes it a project item and the clip's only
            take (deleting the other takes, and their files when asked). A render that
            fails, or a file that can't be put in place, is reported to the user. */
        void flattenComp (int takeIndex, bool deleteSourceFiles) override;

        /** Puts a copied comp into the current comp (or a new one), keeping its item id. */
        juce::ValueTree pasteCompState (const juce::ValueTree&) override;

        void setComponentToRepaint (juce::Component*) override;

        juce::ValueTree addNewComp() override;

        //==============================================================================
        /** The render file of the comp that was last brought up to date; empty when none is. */
        juce::String getCompRenderPath() const;

        /** The file that holds or will hold the current comp's render; empty at first. */
        const AudioFile& getCompRenderFile() const noexcept     { return compRenderFile; }

        /** The media file of the take's project item; an empty file when there is none. */
        AudioFile getTakeAudioFile (int takeIndex) const;

        void setTakeItemId (int takeIndex, ProjectItemID);

        /** The project item of a take, made for the comp's flattened file when the
            take has none yet. */
        ProjectItem::Ptr ensureItemForTake (const juce::ValueTree& take);

        /** Where a flattened comp goes: beside the first take's file, named after it,
            the clip and the comp, never onto an existing file. */
        juce::File getFlattenedCompFile (int takeIndex) const;

        /** Keeps one thumbnail per real take. */
        void syncTakeThumbnails (juce::Component&, juce::OwnedArray<SmartThumbnail>&);

        /** Starts the background render of the clip's current comp. */
        static void beginCompGeneration (WaveAudioClip&, int takeIndex);

        /** A copy of what a render of the current comp needs. */
        std::unique_ptr<CompRenderSnapshot> createRenderSnapshot() const;

        /** Plays the comp's sections, crossfaded, into the writer; false when the job is
            stopped or a write fails. */
        static bool renderTake (const CompRenderSnapshot&, AudioFileWriter&,
                                juce::ThreadPoolJob*, std::atomic<float>& progress);

        WaveAudioClip& getWaveClip() const noexcept             { return waveClip; }

        /** A random item id in the edit's project that none of the project's items has;
            new comps get one. */
        static ProjectItemID createCompItemID (const Edit&, juce::Random&);

        /** Whether anything is still to make the comp render file. */
        bool isCompRenderPending() const;

        /** Whether a flatten is waiting for the render to finish. */
        bool isFlattenPending() const noexcept                  { return pendingFlatten != nullptr; }

    private:
        struct FlattenRetrier;
        struct CompUpdater;

        WaveAudioClip& waveClip;
        AudioFile compRenderFile;
        std::unique_ptr<FlattenRetrier> pendingFlatten;
        std::unique_ptr<CompUpdater> renderWatcher;

        void showFlattenWarning (const juce::String& message) const;

        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveCompManager)
    };
}
