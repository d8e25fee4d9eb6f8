#pragma once

#include <juce_core/juce_core.h>

#include "engine/audio_files/AudioFile.h"
#include "engine/utilities/ThreadPoolJobWithProgress.h"

#include <atomic>

namespace quellmark::engine
{
    class Engine;

    /** Owns the engine's render jobs (renders of edits and clips to files in the
        temporary folder). */
    class RenderManager
    {
    public:
        explicit RenderManager (Engine&);
        ~RenderManager();

        /** Waits for and deletes all render jobs; the engine calls it before it goes. */
        void cleanUp();

        //==============================================================================
        /**
            The base of render jobs: renders into its destination file block by block
            on a pool thread, reporting its progress from 0 to 1.
        */
        class Job  : public ThreadPoolJobWithProgress,
                     public juce::ReferenceCountedObject
        {
        public:
            using Ptr = juce::ReferenceCountedObjectPtr<Job>;

            Job (Engine&, const AudioFile& destination);
            ~Job() override;

            float getCurrentTaskProgress() override             { return progress.load(); }

            /** Deletes the destination, then sets up, renders until done or asked to
                stop, and completes; the progress then stands at 1. */
            JobStatus runJob() override;

            Engine& engine;
            const AudioFile destination;
            std::atomic<float> progress { 0.0f };

        protected:
            virtual bool setUpRender() = 0;
            /** Returns true when the render is finished. */
            virtual bool renderNextBlock() = 0;
            virtual bool completeRender() = 0;

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Job)
        };

        Engine& engine;

    private:
        JUCE_DECLARE_NON_COPYABLE (RenderManager)
    };
}
