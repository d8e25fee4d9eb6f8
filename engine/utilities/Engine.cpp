#include "engine/utilities/Engine.h"

#include "engine/audio_files/AudioFileCache.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/control_surfaces/ExternalControllerManager.h"
#include "engine/midi/MidiProgramManager.h"
#include "engine/model/automation/MidiLearnState.h"
#include "engine/model/clips/CompManagerRegistry.h"
#include "engine/model/clips/WarpTimeManagerRegistry.h"
#include "engine/model/edit/ActiveEditList.h"
#include "engine/model/edit/EditDeleter.h"
#include "engine/model/edit/GrooveTemplateManager.h"
#include "engine/model/export/RenderManager.h"
#include "engine/playback/devices/DeviceManager.h"
#include "engine/playback/devices/WaveInputRecordingThread.h"
#include "engine/plugins/PluginManager.h"
#include "engine/project/ProjectManager.h"
#include "engine/selection/SelectableUpdateTimer.h"
#include "engine/utilities/AudioScratchBuffer.h"
#include "engine/utilities/BackgroundJobManager.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/RecordingThumbnailManager.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "engine/utilities/UIBehaviour.h"

namespace quellmark::engine
{
    namespace
    {
        // Shared by all engines; only touched on the message thread.
        juce::Array<Engine*>& getLiveEngines()
        {
            static juce::Array<Engine*> engines;
            return engines;
        }

        Engine* currentEngine = nullptr;

        template <typename Part>
        Part& getPart (const std::unique_ptr<Part>& part)
        {
            jassert (part != nullptr);
            return *part;
        }
    }

    Engine::Engine (std::unique_ptr<PropertyStorage> storage,
                    std::unique_ptr<UIBehaviour> ui,
                    std::unique_ptr<EngineBehaviour> behaviour)
    {
        currentEngine = this;
        getLiveEngines().add (this);

        jassert (storage != nullptr); // the engine cannot run without a settings store
        propertyStorage = std::move (storage);
        uiBehaviour = ui != nullptr ? std::move (ui) : std::make_unique<UIBehaviour>();
        engineBehaviour = behaviour != nullptr ? std::move (behaviour) : std::make_unique<EngineBehaviour>();

        initialise();
    }

    void Engine::initialise()
    {
        SelectableUpdateTimer::createInstanceIfNeeded();
        AudioScratchBuffer::initialiseBufferPool();

        projectManager = std::make_unique<ProjectManager> (*this);
        activeEdits = std::make_unique<ActiveEditList>();
        temporaryFileManager = std::make_unique<TemporaryFileManager> (*this);
        recordingThumbnailManager = std::make_unique<RecordingThumbnailManager> (*this);
        waveInputRecordingThread = std::make_unique<WaveInputRecordingThread> (*this);
        editDeleter = std::make_unique<EditDeleter>();
        audioFileFormatManager = std::make_unique<AudioFileFormatManager>();
        midiLearnState = std::make_unique<MidiLearnState> (*this);
        renderManager = std::make_unique<RenderManager> (*this);
        audioFileManager = std::make_unique<AudioFileManager> (*this);
        deviceManager = std::make_unique<DeviceManager> (*this);
        midiProgramManager = std::make_unique<MidiProgramManager> (*this);
        externalControllerManager = std::make_unique<ExternalControllerManager> (*this);
        jobStopTimeouts = engineBehaviour->getJobStopTimeouts();
        backgroundJobManager = std::make_unique<BackgroundJobManager> (jobStopTimeouts.firstWaitMs);
        pluginManager = std::make_unique<PluginManager> (*this);

        if (engineBehaviour->openDevicesAtStartup())
            deviceManager->openDevices();

        pluginManager->initialise();
        projectManager->loadList();
        externalControllerManager->initialise();
    }

    Engine::~Engine()
    {
        // First, so that the list is stored even if the steps below take long.
        projectManager->saveList();

        externalControllerManager->shutdown();
        deviceManager->closeDevices();

        const bool jobsStopped = stopBackgroundJobs();

        // A job that ignored the request to stop is still running and may use any part
        // of the engine or the temporary files. Freeing those under it would crash it,
        // so they are left behind for the rest of the process.
        if (jobsStopped)
            temporaryFileManager->cleanUp();
        else
            juce::Logger::writeToLog ("Background jobs still running at engine shutdown; leaving the engine's parts behind");

        editDeleter.reset();
        renderManager->cleanUp();
        backgroundJobManager.reset();

        if (! jobsStopped)
            leaveRemainingPartsBehind();

        deviceManager.reset();
        midiProgramManager.reset();
        pluginManager.reset();
        temporaryFileManager.reset();
        projectManager.reset();
        renderManager.reset();
        externalControllerManager.reset();
        propertyStorage.reset();
        uiBehaviour.reset();
        engineBehaviour.reset();
        audioFileManager.reset();
        midiLearnState.reset();
        audioFileFormatManager.reset();

        currentEngine = nullptr;
        getLiveEngines().removeAllInstancesOf (this);

        masterReference.clear();
    }

    bool Engine::stopBackgroundJobs()
    {
        auto& pool = backgroundJobManager->pool;
        pool.removeAllJobs (true, jobStopTimeouts.firstWaitMs);
        return pool.removeAllJobs (true, jobStopTimeouts.lastWaitMs);
    }

    void Engine::leaveRemainingPartsBehind()
    {
        deviceManager->getAudioDeviceManager().closeAudioDevice();

        // The cache's own threads read the engine, which is about to go: stop them (the
        // cache itself stays, since the stuck job may still read through it).
        audioFileManager->getAudioFileCache().stopThreads();

        auto leave = [] (auto& part) { [[maybe_unused]] auto* left = part.release(); };

        leave (projectManager);
        leave (temporaryFileManager);
        leave (audioFileFormatManager);
        leave (deviceManager);
        leave (midiProgramManager);
        leave (propertyStorage);
        leave (engineBehaviour);
        leave (uiBehaviour);
        leave (externalControllerManager);
        leave (renderManager);
        leave (audioFileManager);
        leave (midiLearnState);
        leave (pluginManager);
        leave (recordingThumbnailManager);
        leave (waveInputRecordingThread);
        leave (activeEdits);
        leave (grooveTemplateManager);
        leave (compManagerRegistry);
        leave (warpTimeManagerRegistry);
    }

    //==============================================================================
    juce::Array<Engine*> Engine::getEngines()
    {
        return getLiveEngines();
    }

    Engine* Engine::getCurrentEngine()
    {
        return currentEngine;
    }

    UIBehaviour& Engine::getFirstEngineUIBehaviour()
    {
        auto& engines = getLiveEngines();
        jassert (! engines.isEmpty());
        return engines.getFirst()->getUIBehaviour();
    }

    //==============================================================================
    ProjectManager& Engine::getProjectManager() const                       { return getPart (projectManager); }
    TemporaryFileManager& Engine::getTemporaryFileManager() const           { return getPart (temporaryFileManager); }
    AudioFileFormatManager& Engine::getAudioFileFormatManager() const       { return getPart (audioFileFormatManager); }
    DeviceManager& Engine::getDeviceManager() const                         { return getPart (deviceManager); }
    MidiProgramManager& Engine::getMidiProgramManager() const               { return getPart (midiProgramManager); }
    PropertyStorage& Engine::getPropertyStorage() const                     { return getPart (propertyStorage); }
    EngineBehaviour& Engine::getEngineBehaviour() const                     { return getPart (engineBehaviour); }
    UIBehaviour& Engine::getUIBehaviour() const                             { return getPart (uiBehaviour); }
    ExternalControllerManager& Engine::getExternalControllerManager() const { return getPart (externalControllerManager); }
    BackgroundJobManager& Engine::getBackgroundJobManager() const           { return getPart (backgroundJobManager); }
    RenderManager& Engine::getRenderManager() const                         { return getPart (renderManager); }
    AudioFileManager& Engine::getAudioFileManager() const                   { return getPart (audioFileManager); }
    MidiLearnState& Engine::getMidiLearnState() const                       { return getPart (midiLearnState); }
    PluginManager& Engine::getPluginManager() const                         { return getPart (pluginManager); }
    EditDeleter& Engine::getEditDeleter() const                             { return getPart (editDeleter); }
    RecordingThumbnailManager& Engine::getRecordingThumbnailManager() const { return getPart (recordingThumbnailManager); }
    WaveInputRecordingThread& Engine::getWaveInputRecordingThread() const   { return getPart (waveInputRecordingThread); }
    ActiveEditList& Engine::getActiveEdits() const                          { return getPart (activeEdits); }

    GrooveTemplateManager& Engine::getGrooveTemplateManager()
    {
        if (grooveTemplateManager == nullptr)
            grooveTemplateManager = std::make_unique<GrooveTemplateManager> (*this);

        return *grooveTemplateManager;
    }

    CompManagerRegistry& Engine::getCompManagerRegistry()
    {
        if (compManagerRegistry == nullptr)
            compManagerRegistry = std::make_unique<CompManagerRegistry>();

        return *compManagerRegistry;
    }

    WarpTimeManagerRegistry& Engine::getWarpTimeManagerRegistry()
    {
        if (warpTimeManagerRegistry == nullptr)
            warpTimeManagerRegistry = std::make_unique<WarpTimeManagerRegistry>();

        return *warpTimeManagerRegistry;
    }
}
