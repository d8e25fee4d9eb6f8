#include "engine/utilities/Engine.h"

#include "engine/control_surfaces/ExternalControllerManager.h"
#include "engine/model/clips/CompManagerRegistry.h"
#include "engine/model/clips/WarpTimeManagerRegistry.h"
#include "engine/model/edit/GrooveTemplateManager.h"
#include "engine/playback/devices/DeviceManager.h"
#include "engine/playback/devices/HeadlessAudioIODeviceType.h"
#include "engine/plugins/PluginManager.h"
#include "engine/project/ProjectManager.h"
#include "engine/selection/SelectableUpdateTimer.h"
#include "engine/utilities/AudioScratchBuffer.h"
#include "engine/utilities/BackgroundJobManager.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/ProjectIdentifiers.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/MemoryPropertyStorage.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;
using quellmark::testing::MemoryPropertyStorage;

namespace
{
    using Events = std::vector<juce::String>;

    struct RecordingUIBehaviour  : public UIBehaviour
    {
        explicit RecordingUIBehaviour (Events& e) : events (e) {}
        ~RecordingUIBehaviour() override    { events.push_back ("destroyed:ui"); }
        Events& events;
    };

    struct RecordingEngineBehaviour  : public EngineBehaviour
    {
        RecordingEngineBehaviour (Events& e, bool shouldOpen) : events (e), openDevices (shouldOpen) {}
        ~RecordingEngineBehaviour() override    { events.push_back ("destroyed:engineBehaviour"); }

        bool openDevicesAtStartup() override
        {
            events.push_back ("openDevicesAtStartup");
            return openDevices;
        }

        // Short, so that a job that will not stop is given up on quickly.
        JobStopTimeouts getJobStopTimeouts() override   { return { 300, 100 }; }

        Events& events;
        bool openDevices;
    };

    // Collects the log lines written while it exists.
    struct LogCapture  : public juce::Logger
    {
        LogCapture()            { juce::Logger::setCurrentLogger (this); }
        ~LogCapture() override  { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& message) override
        {
            if (onMessage)
                onMessage (message);
        }

        std::function<void (const juce::String&)> onMessage;
    };

    struct EngineTests  : public ::testing::Test
    {
        std::unique_ptr<MemoryPropertyStorage> makeStorage()
        {
            auto storage = std::make_unique<MemoryPropertyStorage> (values, folder);
            storage->onEvent = [this] (const juce::String& e) { events.push_back (e); };
            return storage;
        }

        std::unique_ptr<Engine> makeEngine (bool openDevices)
        {
            return std::make_unique<Engine> (makeStorage(),
                                             std::make_unique<RecordingUIBehaviour> (events),
                                             std::make_unique<RecordingEngineBehaviour> (events, openDevices));
        }

        // Index of the first event equal to the text, or -1.
        int indexOf (const juce::String& event) const
        {
            auto iter = std::find (events.begin(), events.end(), event);
            return iter == events.end() ? -1 : (int) std::distance (events.begin(), iter);
        }

        juce::PropertySet values;
        juce::File folder { quellmark::testing::createTemporaryFolder ("engine") };
        Events events;
    };
}

TEST_F (EngineTests, DefaultBehavioursAreUsedAndDevicesOpen)
{
    Engine engine (makeStorage(), nullptr, nullptr);

    EXPECT_EQ (typeid (engine.getUIBehaviour()), typeid (UIBehaviour));
    EXPECT_EQ (typeid (engine.getEngineBehaviour()), typeid (EngineBehaviour));

    auto& devices = engine.getDeviceManager();
    EXPECT_TRUE (devices.areDevicesOpen());
    ASSERT_NE (devices.getAudioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (devices.getWaveOutputDeviceNames().isEmpty());
    EXPECT_EQ (devices.getDefaultWaveOutIndex(), 0);

    // Without a sound card (no other type lists a device) the headless device opens.
    auto& audio = devices.getAudioDeviceManager();
    bool anyOtherDevice = false;

    for (auto* type : audio.getAvailableDeviceTypes())
        if (type->getTypeName() != HeadlessAudioIODeviceType::typeName)
            anyOtherDevice = anyOtherDevice || ! type->getDeviceNames (false).isEmpty();

    if (! anyOtherDevice)
    {
        EXPECT_EQ (audio.getCurrentAudioDeviceType(), HeadlessAudioIODeviceType::typeName);
    }
}

TEST_F (EngineTests, CreatesItsPartsInOrderAndSetsThemUp)
{
    values.setValue ("MidiProgramManager", "<PROGRAMSETS><SET name=\"a\"/></PROGRAMSETS>");
    auto engine = makeEngine (true);

    // Observed through what each part reads as it is created or set up.
    const auto tempFolder = indexOf ("get:tempDirectory");
    const auto programs = indexOf ("get:MidiProgramManager");
    const auto askedToOpen = indexOf ("openDevicesAtStartup");
    const auto deviceSetup = indexOf ("get:audio_device_setup");
    const auto projectList = indexOf ("get:projectList");

    EXPECT_GE (tempFolder, 0);
    EXPECT_LT (tempFolder, programs);
    EXPECT_LT (programs, askedToOpen);
    EXPECT_LT (askedToOpen, deviceSetup);
    EXPECT_LT (deviceSetup, projectList);

    EXPECT_TRUE (engine->getPluginManager().isInitialised());
    EXPECT_TRUE (engine->getProjectManager().getFolders().hasType (IDs::ROOT));
    EXPECT_TRUE (engine->getTemporaryFileManager().getTempDirectory().isDirectory());
    EXPECT_EQ (Engine::getCurrentEngine(), engine.get());
    EXPECT_EQ (&Engine::getFirstEngineUIBehaviour(), &engine->getUIBehaviour());
}

TEST_F (EngineTests, DecliningDevicesLeavesThemClosedButSetsUpTheRest)
{
    auto engine = makeEngine (false);

    auto& devices = engine->getDeviceManager();
    EXPECT_FALSE (devices.areDevicesOpen());
    EXPECT_EQ (devices.getAudioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (indexOf ("get:audio_device_setup"), -1);

    EXPECT_TRUE (engine->getPluginManager().isInitialised());
    EXPECT_TRUE (engine->getProjectManager().getFolders().hasType (IDs::ROOT));
    EXPECT_EQ (engine->getExternalControllerManager().getCurrentEdit(), nullptr);
}

TEST_F (EngineTests, SavesTheProjectListFirstAndReleasesInItsOwnOrder)
{
    bool partsAliveWhenSaved = false;
    auto engine = makeEngine (true);
    juce::WeakReference<Engine> weak (engine.get());

    LogCapture log;
    log.onMessage = [this] (const juce::String& m) { events.push_back ("log:" + m); };

    auto* e = engine.get();
    events.clear();
    values.removeValue ("projectList");

    // When the list is written, every part is still there and the devices still open.
    auto* storage = dynamic_cast<MemoryPropertyStorage*> (&engine->getPropertyStorage());
    storage->onEvent = [&, e] (const juce::String& ev)
    {
        if (ev == "set:projectList")
            partsAliveWhenSaved = e->getDeviceManager().areDevicesOpen()
                                    && ! e->getDeviceManager().getWaveOutputDeviceNames().isEmpty()
                                    && e->getTemporaryFileManager().getTempDirectory().isDirectory();
        events.push_back (ev);
    };

    engine.reset();

    EXPECT_TRUE (partsAliveWhenSaved);
    EXPECT_EQ (indexOf ("set:projectList"), 0);
    EXPECT_LT (indexOf ("set:projectList"), indexOf ("log:Cleaning up temp files.."));
    EXPECT_LT (indexOf ("log:Cleaning up temp files.."), indexOf ("destroyed:storage"));
    EXPECT_LT (indexOf ("destroyed:storage"), indexOf ("destroyed:ui"));
    EXPECT_LT (indexOf ("destroyed:ui"), indexOf ("destroyed:engineBehaviour"));

    auto stored = values.getXmlValue ("projectList");
    ASSERT_NE (stored, nullptr);
    EXPECT_TRUE (stored->hasTagName ("ROOT"));

    EXPECT_EQ (weak.get(), nullptr);
    EXPECT_EQ (Engine::getCurrentEngine(), nullptr);
    EXPECT_TRUE (Engine::getEngines().isEmpty());
}

TEST_F (EngineTests, TwoEnginesShareTheProcessWideParts)
{
    auto first = makeEngine (false);
    auto* timer = SelectableUpdateTimer::getInstance();
    auto* pool = AudioScratchBuffer::BufferList::getInstance();
    ASSERT_NE (timer, nullptr);

    auto second = makeEngine (false);

    EXPECT_EQ (Engine::getEngines(), (juce::Array<Engine*> { first.get(), second.get() }));
    EXPECT_EQ (Engine::getCurrentEngine(), second.get());
    EXPECT_EQ (SelectableUpdateTimer::getInstance(), timer);
    EXPECT_EQ (AudioScratchBuffer::BufferList::getInstance(), pool);

    first.reset();

    // Any engine's destruction clears the current engine, even with another alive.
    EXPECT_EQ (Engine::getCurrentEngine(), nullptr);
    EXPECT_EQ (Engine::getEngines(), (juce::Array<Engine*> { second.get() }));
    EXPECT_EQ (&Engine::getFirstEngineUIBehaviour(), &second->getUIBehaviour());
    EXPECT_EQ (SelectableUpdateTimer::getInstance(), timer);
}

TEST_F (EngineTests, FirstUseAccessorsCreateTheirPartOnce)
{
    auto engine = makeEngine (false);

    auto& grooves = engine->getGrooveTemplateManager();
    auto& comps = engine->getCompManagerRegistry();
    auto& warps = engine->getWarpTimeManagerRegistry();

    EXPECT_EQ (&engine->getGrooveTemplateManager(), &grooves);
    EXPECT_EQ (&engine->getCompManagerRegistry(), &comps);
    EXPECT_EQ (&engine->getWarpTimeManagerRegistry(), &warps);
    EXPECT_EQ (&grooves.engine, engine.get());
}

namespace
{
    // A job that ignores every request to stop until the test lets it go, and then
    // uses the engine's settings store, as a real job might.
    struct StubbornJob  : public ThreadPoolJobWithProgress
    {
        StubbornJob (std::atomic<bool>& letGo, std::atomic<bool>& storeDestroyed, std::atomic<bool>& sawStoreDestroyed)
            : ThreadPoolJobWithProgress ("stubborn"), release (letGo), destroyed (storeDestroyed), sawDestroyed (sawStoreDestroyed)
        {
        }

        JobStatus runJob() override
        {
            started = true;

            while (! release)
                juce::Thread::sleep (5);

            sawDestroyed = destroyed.load();
            return jobHasFinished;
        }

        ~StubbornJob() override                     { leaveJobManager(); }

        float getCurrentTaskProgress() final        { return 0.0f; }

        std::atomic<bool>& release;
        std::atomic<bool>& destroyed;
        std::atomic<bool>& sawDestroyed;
        std::atomic<bool> started { false };
    };
}

// Slow by nature: the engine waits 30 and then 5 seconds for the job before it gives up.
TEST_F (EngineTests, AJobThatWillNotStopKeepsTheEnginesPartsAlive)
{
    std::atomic<bool> letGo { false }, storeDestroyed { false }, sawStoreDestroyed { true };

    auto engine = makeEngine (false);
    auto* storage = dynamic_cast<MemoryPropertyStorage*> (&engine->getPropertyStorage());
    storage->onEvent = [&] (const juce::String& ev)
    {
        if (ev == "destroyed:storage")
            storeDestroyed = true;
    };

    auto& jobs = engine->getBackgroundJobManager();
    auto* job = new StubbornJob (letGo, storeDestroyed, sawStoreDestroyed);
    jobs.addJob (job);
    jobs.pool.addJob (job, true);
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([job] { return job->started.load(); }));

    // The engine says when it gives up on the job; the job is then let go.
    bool gaveUp = false;
    LogCapture log;
    log.onMessage = [&] (const juce::String& m)
    {
        if (m.contains ("still running"))
        {
            gaveUp = true;
            letGo = true;
        }
    };

    engine.reset();

    EXPECT_TRUE (gaveUp);
    EXPECT_FALSE (storeDestroyed.load());
    EXPECT_FALSE (sawStoreDestroyed.load());
    EXPECT_EQ (Engine::getCurrentEngine(), nullptr);
    EXPECT_TRUE (Engine::getEngines().isEmpty());
}
