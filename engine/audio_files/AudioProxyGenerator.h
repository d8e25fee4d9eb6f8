#pragma once

#include <juce_core/juce_core.h>

#include "engine/audio_files/AudioFile.h"
#include "engine/utilities/ThreadPoolJobWithProgress.h"

#include <atomic>
#include <memory>

namespace quellmark::engine
{
    class Engine;

    //==============================================================================
    /**
        Renders proxy files (decoded, reversed, stretched or comped copies of a
        source) in the background, at most one job per proxy file, and tells callers
        whether a proxy is being made and how far it has come.

        Call it on the message thread; the jobs run on the background job pool.
    */
    class AudioProxyGenerator
    {
    public:
        explicit AudioProxyGenerator (Engine&);

        /** Doesn't stop running jobs: the engine waits for its jobs before it gets here. */
        ~AudioProxyGenerator();

        //==============================================================================
        /** The base of the jobs that write proxy files. A job deletes the proxy file,
            calls render, and has the new file checked when render succeeds (or
            deletes it again when it fails). */
        class GeneratorJob  : public ThreadPoolJobWithProgress
        {
        public:
            explicit GeneratorJob (const AudioFile& proxyFile);
            ~GeneratorJob() override;

            float getCurrentTaskProgress() final    { return progress.load(); }

            /** The file the job writes. */
            const AudioFile proxy;

        protected:
            /** Writes the proxy file; return false when it couldn't be made. Check
                shouldExit() regularly and give up when it says so. */
            virtual bool render() = 0;

            /** Set by render as it goes, from 0 to 1. */
            std::atomic<float> progress { 0.0f };

        private:
            JobStatus runJob() final;

            JUCE_DECLARE_NON_COPYABLE (GeneratorJob)
        };

        //==============================================================================
        /** Starts the job unless its proxy exists and is readable or a job for the same
            file is already running; a job that isn't started is deleted. */
        void beginJob (std::unique_ptr<GeneratorJob>);

        bool hasJobFor (const AudioFile& proxy) const;

        /** The running job's progress, or 1 when no job makes this file. */
        float getJobProgress (const AudioFile& proxy) const;

        /** Stops the job making this file (waiting up to 10 seconds for it) and deletes
            the file. */
        void deleteProxy (const AudioFile& proxy);

        Engine& engine;

    private:
        juce::Array<GeneratorJob*> activeJobs;
        juce::CriticalSection jobListLock;

        GeneratorJob* findJob (const AudioFile&) const;
        void removeJob (GeneratorJob&);

        JUCE_DECLARE_NON_COPYABLE (AudioProxyGenerator)
    };
}
