#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "engine/audio_files/AudioFile.h"
#include "engine/utilities/ThreadPoolJobWithProgress.h"

#include <atomic>
#include <functional>

namespace quellmark::engine
{
    class Engine;

    /** Owns the engine's render jobs (renders of edits and clips to files in the
        temporary folder): it keeps every job that is still rendering in its job list,
        so that a second user of the same destination file finds and shares it, and
        keeps finished jobs while users still hold them. */
    class RenderManager
    {
    public:
        explicit RenderManager (Engine&);
        ~RenderManager();

        /** Waits for running jobs to stop and releases the jobs' own holds; the engine
            calls it before it goes. */
        void cleanUp();

        //==============================================================================
        /**
            The base of render jobs: renders into its destination file block by block
            on a pool thread of the engine's background job manager, reporting its
            progress from 0 to 1, and tells its listeners on the message thread when
            it started and when it ended.

            A job starts by itself shortly after it is made (on the message thread) and
            holds itself until its end has been delivered; users hold it through Ptr.
        */
        class Job  : public ThreadPoolJobWithProgress,
                     public juce::ReferenceCountedObject,
                     private juce::MessageListener,
                     private juce::Timer
        {
        public:
            using Ptr = juce::ReferenceCountedObjectPtr<Job>;

            /** Told on the message thread. */
            class Listener
            {
            public:
                virtual ~Listener() = default;
                virtual void jobStarted (Job&) {}
                /** completedOk is false for a failed or stopped render, whose
                    destination file has then been removed. */
                virtual void jobFinished (Job&, bool completedOk) = 0;
            };

            Job (Engine&, const AudioFile& destination);
            ~Job() override;

            float getCurrentTaskProgress() final                { return progress.load(); }

            /** The first call deletes the destination and sets up; each later call
                renders a block, until done or asked to stop; then the render is
                completed and its outcome sent. */
            JobStatus runJob() override;

            /** Asks the job to stop; unless its end has already been sent, it is sent
                now as a failure. */
            void cancelJob();

            void addListener (Listener*);
            void removeListener (Listener*);

            /** Drops one user's hold. When only the job's own hold would be left, the
                job is cancelled, since nobody waits for it any more. Always false: the
                caller never deletes the job itself. */
            bool removeUser();

            /** Whether the completion has been sent (the job no longer renders). */
            bool hasFinished() const noexcept                   { return completionSent.load(); }

            Engine& engine;
            const AudioFile destination;
            std::atomic<float> progress { 0.0f };

        protected:
            /** Returns false when there is nothing to render. */
            virtual bool setUpRender() = 0;
            /** Returns true when the render is finished. */
            virtual bool renderNextBlock() = 0;
            /** Returns whether the render succeeded. */
            virtual bool completeRender() = 0;

            /** Moves a finished render over the destination unless the job has been asked
                to stop: the check and the move are one step with respect to cancelJob, so
                a cancelled job never ends up with a file under the destination's name.
                Returns whether the file was moved into place. */
            bool replaceDestinationWith (juce::TemporaryFile&);

        private:
            friend class RenderManager;

            enum MessageType { started = 0, finishedOk = 1, failed = 2 };
            struct UpdateMessage;

            juce::WeakReference<RenderManager> manager;
            Ptr selfReference;
            juce::ListenerList<Listener> listeners;

            juce::CriticalSection pendingLock, completionLock;
            juce::Array<int> pendingMessages;
            std::atomic<bool> stopRequested { false }, isStarted { false }, completionSent { false };

            void sendCompletionMessages (bool completedOk);
            void handleMessage (const juce::Message&) override;
            void timerCallback() override;
            void releaseSelfReference();

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Job)
        };

        //==============================================================================
        /** The job rendering into this destination (same hash) that is still running,
            or null. */
        Job::Ptr findRunningJob (const AudioFile& destination) const;

        /** The job that reverses the source into the destination: a running one for
            the same destination when there is one, otherwise a new one. */
        static Job::Ptr getOrCreateRenderJob (Engine&, const AudioFile& destination, const juce::File& source);

        /** The file "render_<hash in hexadecimal>.wav" in the folder. */
        static AudioFile getRenderFileForHash (Engine&, const juce::File& folder, juce::int64 hash);

        /** The first running job that matches, or else the one made by create; both
            under the job list's lock, so two callers can't both make one. */
        Job::Ptr findOrCreateJob (const std::function<bool (Job&)>& matches,
                                  const std::function<Job::Ptr()>& create);

        /** Counts the jobs that are rendering or held by users. */
        int getNumJobs() const;

        Engine& engine;

    private:
        // The job list (jobs until their completion is sent) is guarded by jobListLock,
        // the finished list by finishedLock; jobListLock comes first when both are held.
        juce::CriticalSection jobListLock, finishedLock;
        juce::Array<Job*> jobs, finishedJobs;

        void addJob (Job&);
        void jobCompleted (Job&);
        void removeJob (Job&);

        JUCE_DECLARE_WEAK_REFERENCEABLE (RenderManager)
        JUCE_DECLARE_NON_COPYABLE (RenderManager)
    };
}
