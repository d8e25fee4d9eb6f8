#include "engine/model/clips/ReverseRenderJob.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioFileUtils.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"

namespace quellmark::engine
{
    ReverseRenderJob::ReverseRenderJob (Engine& e, const AudioFile& dest, const juce::File& sourceFile)
        : RenderManager::Job (e, dest), source (sourceFile)
    {
    }

    ReverseRenderJob::~ReverseRenderJob() = default;

    bool ReverseRenderJob::renderNextBlock()
    {
        CRASH_TRACER

        {
            juce::TemporaryFile temp (destination.getFile(), juce::TemporaryFile::useHiddenFile);

            completedOk = AudioFileUtils::reverse (engine, source, temp.getFile(), progress, this, true);

            if (completedOk)
                completedOk = replaceDestinationWith (temp);

            // On failure the temporary file goes with `temp`: nothing is stored under
            // the destination's name.
        }

        engine.getAudioFileManager().checkFileForChangesAsync (destination);
        return true;
    }
}
