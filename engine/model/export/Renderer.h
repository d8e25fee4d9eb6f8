#pragma once

#include "engine/model/edit/EditItemID.h"
#include "engine/plugins/Plugin.h"
#include "engine/project/ProjectItem.h"
#include "engine/utilities/ThreadPoolJobWithProgress.h"
#include "engine/utilities/Time.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace quellmark::engine
{
    class AudioFileWriter;
    class Clip;
    class Edit;
    class Engine;

    //==============================================================================
    /**
        Offline renders of an edit (or some of its tracks) into audio files. A render
        runs as a background task with a progress bar while the calling thread waits.

        Until the edit's playback graph exists a render writes silence of the asked
        length, rate and channel count: the graph is what will fill each block with the
        tracks' clips and plugins.
    */
    class Renderer
    {
    public:
        /** What to render and how. Everything not set keeps these defaults: plugins are
            used, the result is stereo, rendered faster than real time, not dithered,
            normalised or trimmed. */
        struct ParameterSet
        {
            explicit ParameterSet (Engine&);
            explicit ParameterSet (Edit&);

            Engine& engine;
            Edit* edit = nullptr;

            /** Indices of the tracks to render, in the depth-first order of all tracks. */
            juce::BigInteger tracksToDo;
            Plugin::Array pluginsToUse;

            juce::File destFile;
            juce::AudioFormat* audioFormat = nullptr;
            int bitDepth = 24;
            int blockSizeForAudio = 512;
            double sampleRateForAudio = 44100.0;
            int quality = 0;
            juce::StringPairArray metadata;

            TimeRange time;

            /** The project media category the file joins (7: the "Frozen" folder); 0 for none. */
            int category = 0;

            bool usePlugins = true, useMasterPlugins = false, mustRenderInMono = false,
                 realTimeRender = false, ditheringEnabled = false, shouldNormalise = false,
                 trimSilenceAtEnds = false, addAntiDenormalisationNoise = false;

            int getNumChannels() const noexcept         { return mustRenderInMono ? 1 : 2; }

            /** The length of the time range in samples at the render's rate. */
            juce::int64 getLengthInSamples() const;
        };

        //==============================================================================
        /**
            One render into the parameter set's destination. Made on the message thread,
            which opens the file; run on a pool thread (or the caller's), one block at a
            time; finished on the message thread, which closes the file.
        */
        class RenderTask  : public ThreadPoolJobWithProgress
        {
        public:
            RenderTask (const juce::String& taskDescription, const ParameterSet&);
            ~RenderTask() override;

            JobStatus runJob() override;
            float getCurrentTaskProgress() final        { return progress.load(); }
            bool canCancel() override                   { return true; }

            /** Renders the next block; true when the render is over (done or failed). */
            bool renderAudio();

            /** Runs the task to its end here unless another thread has it, in which case
                this waits for that thread. */
            void runToCompletion();

            /** Closes the file; a render that failed or was cancelled leaves no file.
                Returns whether the whole range was written. Message thread. */
            bool finish();

            bool hasFinished() const noexcept           { return state.load() == State::finished; }
            const juce::String& getError() const noexcept   { return errorMessage; }

            const ParameterSet params;

        private:
            enum class State { notStarted, running, finished };

            std::atomic<State> state { State::notStarted };
            std::atomic<float> progress { 0.0f };
            juce::ReferenceCountedObjectPtr<AudioFileWriter> writer;
            juce::AudioBuffer<float> buffer;
            juce::int64 samplesDone = 0, totalSamples = 0;
            bool wasCancelled = false;
            juce::String errorMessage;
            juce::WaitableEvent finishedEvent { true };

            void fillNextBlock (int numSamples);

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderTask)
        };

        //==============================================================================
        /** Renders to the destination file and returns it once done; an empty file when
            nothing was rendered (no edit, destination or format, an empty range, a write
            error or a cancelled render). Message thread. */
        static juce::File renderToFileFromParameters (const juce::String& taskDescription, const ParameterSet&);

        /** Renders like renderToFileFromParameters and adds the file to the edit's project
            as a new item of the parameter set's category. Null, with nothing rendered,
            when the edit belongs to no project or its project is read-only. */
        static ProjectItem::Ptr renderToProjectItem (const juce::String& taskDescription, const ParameterSet&);

        /** Renders into the edit's project as renderToProjectItem does when the edit
            belongs to an open project, else just to the destination file. Returns whether
            the destination file exists afterwards. */
        static bool renderForEdit (const juce::String& taskDescription, const ParameterSet&);

    private:
        Renderer() = delete;
    };

    /** The plugins of the tracks with these ids and of these clips, each once. */
    Plugin::Array collectPluginsForRender (Edit&, const juce::Array<EditItemID>& trackIDs, const juce::Array<Clip*>& clips);
}
