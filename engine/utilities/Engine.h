#pragma once

#include <juce_core/juce_core.h>

#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/UIBehaviour.h"

#include <memory>

namespace quellmark::engine
{
    class ActiveEditList;
    class AudioFileFormatManager;
    class AudioFileManager;
    class BackgroundJobManager;
    class CompManagerRegistry;
    class DeviceManager;
    class EditDeleter;
    class ExternalControllerManager;
    class GrooveTemplateManager;
    class MidiLearnState;
    class MidiProgramManager;
    class PluginManager;
    class ProjectManager;
    class RecordingThumbnailManager;
    class RenderManager;
    class TemporaryFileManager;
    class WarpTimeManagerRegistry;
    class WaveInputRecordingThread;

    //==============================================================================
    /**
        The root of the audio engine. The application makes one, handing over its
        settings store and its two behaviours; the engine then creates every
        engine-wide manager, opens the devices when the engine behaviour asks for it,
        and on destruction shuts everything down in a fixed order.

        Construction and destruction run on the message thread.
    */
    class Engine
    {
    public:
        /** Takes ownership of all three. The settings store is required; a null
            behaviour is replaced by the default one. */
        Engine (std::unique_ptr<PropertyStorage>,
                std::unique_ptr<UIBehaviour>,
                std::unique_ptr<EngineBehaviour>);

        ~Engine();

        /** The live engines, in order of construction. */
        static juce::Array<Engine*> getEngines();

        /** The most recently constructed engine; null after any engine's destruction. */
        static Engine* getCurrentEngine();

        /** The UI behaviour of the first live engine, for code that must show a message
            without an engine at hand. Only call it while an engine exists. */
        static UIBehaviour& getFirstEngineUIBehaviour();

        //==============================================================================
        ProjectManager& getProjectManager() const;
        TemporaryFileManager& getTemporaryFileManager() const;
        AudioFileFormatManager& getAudioFileFormatManager() const;
        DeviceManager& getDeviceManager() const;
        MidiProgramManager& getMidiProgramManager() const;
        PropertyStorage& getPropertyStorage() const;
        EngineBehaviour& getEngineBehaviour() const;
        UIBehaviour& getUIBehaviour() const;
        ExternalControllerManager& getExternalControllerManager() const;
        BackgroundJobManager& getBackgroundJobManager() const;
        RenderManager& getRenderManager() const;
        AudioFileManager& getAudioFileManager() const;
        MidiLearnState& getMidiLearnState() const;
        PluginManager& getPluginManager() const;
        EditDeleter& getEditDeleter() const;
        RecordingThumbnailManager& getRecordingThumbnailManager() const;
        WaveInputRecordingThread& getWaveInputRecordingThread() const;
        ActiveEditList& getActiveEdits() const;

        // Created on first use; call these on the message thread.
        GrooveTemplateManager& getGrooveTemplateManager();
        CompManagerRegistry& getCompManagerRegistry();
        WarpTimeManagerRegistry& getWarpTimeManagerRegistry();

    private:
        // Declaration order matters: parts not released explicitly by the destructor
        // go in the reverse of it.
        std::unique_ptr<ProjectManager> projectManager;
        std::unique_ptr<TemporaryFileManager> temporaryFileManager;
        std::unique_ptr<AudioFileFormatManager> audioFileFormatManager;
        std::unique_ptr<DeviceManager> deviceManager;
        std::unique_ptr<MidiProgramManager> midiProgramManager;
        std::unique_ptr<PropertyStorage> propertyStorage;
        std::unique_ptr<EngineBehaviour> engineBehaviour;
        std::unique_ptr<UIBehaviour> uiBehaviour;
        std::unique_ptr<ExternalControllerManager> externalControllerManager;
        std::unique_ptr<BackgroundJobManager> backgroundJobManager;
        std::unique_ptr<RenderManager> renderManager;
        std::unique_ptr<AudioFileManager> audioFileManager;
        std::unique_ptr<MidiLearnState> midiLearnState;
        std::unique_ptr<PluginManager> pluginManager;
        std::unique_ptr<EditDeleter> editDeleter;
        std::unique_ptr<RecordingThumbnailManager> recordingThumbnailManager;
        std::unique_ptr<WaveInputRecordingThread> waveInputRecordingThread;
        std::unique_ptr<ActiveEditList> activeEdits;
        std::unique_ptr<GrooveTemplateManager> grooveTemplateManager;
        std::unique_ptr<CompManagerRegistry> compManagerRegistry;
        std::unique_ptr<WarpTimeManagerRegistry> warpTimeManagerRegistry;

        JobStopTimeouts jobStopTimeouts;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Engine)

        void initialise();
        bool stopBackgroundJobs();
        void leaveRemainingPartsBehind();

        JUCE_DECLARE_NON_COPYABLE (Engine)
    };
}
