#include "engine/model/export/Renderer.h"

#include "engine/audio_files/AudioFileWriter.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/RenderStatusScope.h"
#include "engine/model/tracks/Track.h"
#include "engine/playback/TransportControl.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/UIBehaviour.h"

namespace quellmark::engine
{
    Renderer::ParameterSet::ParameterSet (Engine& e)
        : engine (e)
    {
    }

    Renderer::ParameterSet::ParameterSet (Edit& ed)
        : engine (ed.engine), edit (&ed)
    {
    }

    juce::int64 Renderer::ParameterSet::getLengthInSamples() const
    {
        const auto seconds = time.getLength().inUnits();

        if (seconds <= 0.0 || sampleRateForAudio <= 0.0)
            return 0;

        return (juce::int64) std::llround (seconds * sampleRateForAudio);
    }

    //==============================================================================
    Renderer::RenderTask::RenderTask (const juce::String& taskDescription, const ParameterSet& p)
        : ThreadPoolJobWithProgress (taskDescription), params (p)
    {
        jassert (juce::MessageManager::existsAndIsCurrentThread());

        totalSamples = params.getLengthInSamples();
        const auto numChannels = params.getNumChannels();
        const auto blockSize = juce::jlimit (16, 65536, params.blockSizeForAudio);

        if (totalSamples <= 0)
        {
            errorMessage = TRANS ("Nothing to render");
            return;
        }

        if (params.audioFormat == nullptr || params.destFile == juce::File())
        {
            errorMessage = TRANS ("No destination for the render");
            return;
        }

        writer = new AudioFileWriter (AudioFile (params.engine, params.destFile), params.audioFormat, numChannels,
                                      params.sampleRateForAudio, params.bitDepth, params.metadata, params.quality);

        if (! writer->isOpen())
        {
            errorMessage = TRANS ("Couldn't write to the file") + ": " + params.destFile.getFullPathName();
            writer = nullptr;
            return;
        }

        buffer.setSize (numChannels, blockSize);
    }

    Renderer::RenderTask::~RenderTask()
    {
        leaveJobManager();

        // A task is always finished by whoever started it; this only guards early exits.
        if (writer != nullptr)
            writer->closeForWriting();
    }

    void Renderer::RenderTask::fillNextBlock (int numSamples)
    {
        // LATER(EditNodeBuilder): the edit's playback graph plays the chosen tracks into
        // this block; what they produce offline is silence here.
        buffer.clear (0, numSamples);
    }

    bool Renderer::RenderTask::renderAudio()
    {
        if (writer == nullptr)
            return true;

        const auto numThisTime = (int) std::min<juce::int64> (buffer.getNumSamples(), totalSamples - samplesDone);

        if (numThisTime <= 0)
            return true;

        fillNextBlock (numThisTime);

        if (! writer->appendBuffer (buffer, numThisTime))
        {
            errorMessage = TRANS ("Couldn't write to the file") + ": " + params.destFile.getFullPathName();
            return true;
        }

        samplesDone += numThisTime;
        progress = (float) ((double) samplesDone / (double) totalSamples);
        return samplesDone >= totalSamples;
    }

    juce::ThreadPoolJob::JobStatus Renderer::RenderTask::runJob()
    {
        auto expected = State::notStarted;

        if (! state.compare_exchange_strong (expected, State::running))
            return jobHasFinished;

        while (! renderAudio())
        {
            if (shouldExit())
            {
                wasCancelled = true;
                break;
            }
        }

        state = State::finished;
        finishedEvent.signal();
        return jobHasFinished;
    }

    void Renderer::RenderTask::runToCompletion()
    {
        if (state.load() == State::notStarted)
            runJob();

        finishedEvent.wait (-1);
    }

    bool Renderer::RenderTask::finish()
    {
        jassert (hasFinished());

        if (writer != nullptr)
        {
            writer->closeForWriting();
            writer = nullptr;
        }

        const bool complete = ! wasCancelled && errorMessage.isEmpty() && totalSamples > 0 && samplesDone >= totalSamples;

        // A part-written file would pass for a finished render.
        if (! complete && totalSamples > 0 && params.audioFormat != nullptr)
            AudioFile::deleteFiles (params.engine, { params.destFile });

        return complete;
    }

    //==============================================================================
    juce::File Renderer::renderToFileFromParameters (const juce::String& taskDescription, const ParameterSet& params)
    {
        CRASH_TRACER
        jassert (juce::MessageManager::existsAndIsCurrentThread());

        if (params.edit == nullptr)
            return {};

        const Edit::RenderStatusScope renderStatus (*params.edit, true);
        RenderTask task (taskDescription, params);

        if (! task.getError().isEmpty())
            return {};

        // An application shows a progress bar while the task runs; without one (or when
        // it returns without having run it) the task runs here.
        params.engine.getUIBehaviour().runTaskWithProgressBar (task);
        task.runToCompletion();

        if (! task.finish() || ! params.destFile.existsAsFile())
            return {};

        return params.destFile;
    }

    ProjectItem::Ptr Renderer::renderToProjectItem (const juce::String& taskDescription, const ParameterSet& params)
    {
        CRASH_TRACER

        if (params.edit == nullptr)
            return {};

        auto project = params.engine.getProjectManager().findProjectWithId (params.edit->getProjectItemID().getProjectID());

        if (project == nullptr)
            return {};

        if (project->isReadOnly())
        {
            params.engine.getUIBehaviour().showWarningMessage (TRANS ("Couldn't add the new file to the project (because this project is read-only)"));
            return {};
        }

        if (params.category != 0)
            TransportControl::stopAllTransports (params.engine, false, true);

        auto file = renderToFileFromParameters (taskDescription, params);

        if (file == juce::File())
            return {};

        return project->createNewItem (file, "wave", file.getFileNameWithoutExtension(),
                                       TRANS ("Rendered from edit"), params.category, true);
    }

    bool Renderer::renderForEdit (const juce::String& taskDescription, const ParameterSet& params)
    {
        if (params.edit == nullptr)
            return false;

        const auto projectID = params.edit->getProjectItemID().getProjectID();

        if (projectID != 0 && params.engine.getProjectManager().findProjectWithId (projectID) != nullptr)
            renderToProjectItem (taskDescription, params);
        else
            renderToFileFromParameters (taskDescription, params);

        return params.destFile != juce::File() && params.destFile.existsAsFile();
    }

    //==============================================================================
    Plugin::Array collectPluginsForRender (Edit& edit, const juce::Array<EditItemID>& trackIDs, const juce::Array<Clip*>& clips)
    {
        Plugin::Array plugins;

        for (auto id : trackIDs)
            if (auto* track = findTrackForID (edit, id))
                for (auto* p : track->pluginList.getPlugins())
                    plugins.addIfNotAlreadyThere (p);

        for (auto* clip : clips)
            if (clip != nullptr)
                if (auto* list = clip->getPluginList())
                    for (auto* p : list->getPlugins())
                        plugins.addIfNotAlreadyThere (p);

        return plugins;
    }
}
