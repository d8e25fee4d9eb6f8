#include "engine/model/clips/effects/AggregateJob.h"

#include "engine/audio_files/AudioFileManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/RunOnMessageThread.h"

namespace quellmark::engine
{
    AggregateJob::AggregateJob (Engine& e, const AudioFile& dest, const AudioFile& input,
                                const juce::ReferenceCountedArray<ClipEffect::ClipEffectRenderJob>& jobs)
        : RenderManager::Job (e, dest),
          chainInput (input),
          queue (jobs),
          lastOutputPath (input.getFile().getFullPathName()),
          jobCount (jobs.size())
    {
        setJobName (TRANS ("Rendering clip effects"));
    }

    AggregateJob::~AggregateJob() = default;

    bool AggregateJob::renderNextBlock()
    {
        CRASH_TRACER

        if (chainInput.getHash() == 0 || chainInput.getSampleRate() <= 0.0)
        {
            // The input may still be being written; wait for it, but not for ever.
            const auto now = juce::Time::getMillisecondCounter();

            if (! waitingForInput)
            {
                waitingForInput = true;
                inputWaitStarted = now;
            }

            if (chainInput.getHash() == 0 || (int) (now - inputWaitStarted) >= maxInputWaitMs.load())
            {
                failed = true;
                return true;
            }

            juce::Thread::sleep (100);
            return false;
        }

        if (runningJob == nullptr)
        {
            if (! queue.isEmpty())
            {
                runningJob = queue.removeAndReturn (0);

                if (! runningJob->setUpRender())
                {
                    failed = true;
                    return true;
                }
            }
        }
        else if (runningJob->renderNextBlock())
        {
            if (! runningJob->completeRender())
            {
                failed = true;
                return true;
            }

            const auto finishedFile = runningJob->destination;
            auto& afm = engine.getAudioFileManager();
            afm.releaseFile (finishedFile);

            if (finishedFile.getHash() != 0)
                runOnMessageThreadAndWait ([&afm, &finishedFile] { afm.validateFile (finishedFile, true); });

            lastOutputPath = finishedFile.getFile().getFullPathName();
            runningJob = nullptr;
            ++jobsFinished;
        }

        const float current = runningJob != nullptr ? runningJob->progress.load() : 0.0f;
        const int divisor = jobCount >= 2 ? jobCount : 1;
        progress = juce::jlimit (0.0f, 1.0f, ((float) jobsFinished.load() + current) / (float) divisor);

        return runningJob == nullptr && queue.isEmpty();
    }

    bool AggregateJob::completeRender()
    {
        CRASH_TRACER

        // A chain with any failed or unfinished step delivers nothing: a partial chain
        // would be stored under the name of the complete one.
        if (failed || runningJob != nullptr || ! queue.isEmpty())
            return false;

        const juce::File lastOutput (lastOutputPath);

        if (! lastOutput.existsAsFile())
            return false;

        juce::TemporaryFile temp (destination.getFile(), juce::TemporaryFile::useHiddenFile);

        if (! lastOutput.copyFileTo (temp.getFile()))
            return false;

        return replaceDestinationWith (temp);
    }
}
