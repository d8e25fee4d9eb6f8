#include "engine/model/export/EditRenderJob.h"

#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileUtils.h"
#include "engine/model/edit/EditFileLoading.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/RenderStatusScope.h"
#include "engine/model/export/RenderOptions.h"
#include "engine/model/tracks/Track.h"
#include "engine/project/ProjectItem.h"
#include "engine/project/ProjectManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/RunOnMessageThread.h"

namespace quellmark::engine
{
    EditRenderJob::EditRenderJob (Engine& e, const AudioFile& dest, const RenderOptions& options,
                                  ProjectItemID item, bool shouldReverse)
        : RenderManager::Job (e, dest), itemID (item), reverse (shouldReverse),
          trackIDs (options.getTrackIDs()), sampleRate (options.getSampleRate()),
          bitDepth (options.getBitDepth()), stereo (options.isStereo())
    {
    }

    EditRenderJob::~EditRenderJob()
    {
        // Normally released by completeRender(); a job that never ran lets go here.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            task.reset();
            renderStatus.reset();
            editToRender.reset();
        }
        else
        {
            releaseOnMessageThread();
        }
    }

    void EditRenderJob::releaseOnMessageThread()
    {
        if (task == nullptr && renderStatus == nullptr && editToRender == nullptr)
            return;

        runOnMessageThreadAndWait ([this]
        {
            task.reset();
            renderStatus.reset();
            editToRender.reset();
        });
    }

    bool EditRenderJob::setUpRender()
    {
        CRASH_TRACER
        bool ok = false;

        runOnMessageThreadAndWait ([this, &ok]
        {
            auto item = engine.getProjectManager().getProjectItem (itemID);

            if (item == nullptr || ! item->getSourceFile().existsAsFile())
                return;

            editToRender = loadEditFromFileForRole (engine, item->getSourceFile(), Edit::roleRendering);

            if (editToRender == nullptr)
                return;

            renderStatus = std::make_unique<Edit::RenderStatusScope> (*editToRender, false);

            Renderer::ParameterSet params (*editToRender);
            const auto allTracks = getAllTracks (*editToRender);

            for (int i = 0; i < allTracks.size(); ++i)
                if (trackIDs.contains (allTracks.getUnchecked (i)->itemID))
                    params.tracksToDo.setBit (i);

            if (params.tracksToDo.isZero())
                return;

            params.destFile = destination.getFile();
            params.audioFormat = engine.getAudioFileFormatManager().getWavFormat();
            params.sampleRateForAudio = sampleRate > 0.0 ? sampleRate : 44100.0;
            params.bitDepth = bitDepth > 0 ? bitDepth : 24;
            params.mustRenderInMono = ! stereo;
            params.time = { TimePosition(), editToRender->getLength() };

            task = std::make_unique<Renderer::RenderTask> ("Edit Render", params);
            ok = task->getError().isEmpty();
        });

        return ok;
    }

    bool EditRenderJob::renderNextBlock()
    {
        if (task == nullptr)
            return true;

        const bool done = task->renderAudio();
        progress = juce::jmin (reverse ? 0.9f : 1.0f, task->getCurrentTaskProgress() * (reverse ? 0.9f : 1.0f));
        return done;
    }

    bool EditRenderJob::completeRender()
    {
        bool ok = false;

        runOnMessageThreadAndWait ([this, &ok]
        {
            ok = task != nullptr && task->finish() && destination.getFile().existsAsFile();
            task.reset();
            renderStatus.reset();
            editToRender.reset();
        });

        if (ok && reverse && ! shouldExit())
        {
            // Reversed into a sibling first, so the destination never holds a half-done file.
            const auto forwards = destination.getFile().getSiblingFile (destination.getFile().getFileNameWithoutExtension()
                                                                         + "_fwd" + destination.getFile().getFileExtension());
            ok = destination.getFile().moveFileTo (forwards);

            if (ok)
            {
                std::atomic<float> reverseProgress { 0.0f };
                ok = AudioFileUtils::reverse (engine, forwards, destination.getFile(), reverseProgress, this, false);
                forwards.deleteFile();
            }
        }

        return ok && ! shouldExit();
    }
}
