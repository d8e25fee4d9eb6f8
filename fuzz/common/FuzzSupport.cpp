#include "fuzz/common/FuzzSupport.h"

#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/UIBehaviour.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

namespace quellmark::fuzzing
{
    namespace
    {
        /** This process's own folder for input files and settings, removed at exit. */
        struct ProcessFolder
        {
            ProcessFolder()
            {
                folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName()
                                             + "-" + juce::String ((int) ::getpid()));
                folder.createDirectory();
            }

            ~ProcessFolder()    { folder.deleteRecursively(); }

            juce::File folder;
        };

        const juce::File& getProcessFolder()
        {
            static ProcessFolder processFolder;
            return processFolder.folder;
        }

        struct FuzzPropertyStorage  : public engine::PropertyStorage
        {
            FuzzPropertyStorage()  : engine::PropertyStorage ("KestrovaFuzz") {}

            juce::File getSettingsFolder() override     { return getProcessFolder().getChildFile ("settings"); }
            void saveSettings() override                {}
        };

        struct FuzzBehaviour  : public engine::EngineBehaviour
        {
            bool openDevicesAtStartup() override        { return false; }
        };

    }

    engine::Engine& getEngine()
    {
        static auto* engine = []
        {
            juce::MessageManager::getInstance();
            getProcessFolder().getChildFile ("settings").createDirectory();

            // Kept for the whole process: the fuzzer ends it with exit().
            return new engine::Engine (std::make_unique<FuzzPropertyStorage>(),
                                       std::make_unique<engine::UIBehaviour>(),
                                       std::make_unique<FuzzBehaviour>());
        }();

        return *engine;
    }

    juce::File writeInputFile (const uint8_t* data, size_t size, const juce::String& extension)
    {
        auto file = getProcessFolder().getChildFile ("input" + extension);
        file.replaceWithData (data, size);
        return file;
    }

    void readEverySample (juce::AudioFormatReader& reader)
    {
        // Inputs are small: more frames than this are a claim the data can't back, and
        // the reads near the end below cover what lies beyond.
        constexpr juce::int64 maxFrames = 1 << 16;
        const auto numChannels = (int) juce::jmin (reader.numChannels, 1024u);

        if (numChannels <= 0)
            return;

        // Blocks get shorter as channels get more, so one block stays small.
        const int blockSize = juce::jlimit (1, 4096, 65536 / numChannels);
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        const bool useRight = numChannels > 1;
        const auto end = juce::jmin (reader.lengthInSamples, maxFrames);

        for (juce::int64 pos = 0; pos < end; pos += blockSize)
            reader.read (&buffer, 0, (int) juce::jmin ((juce::int64) blockSize, end - pos), pos, true, useRight);

        // Across the end and past it, as a clip looping beyond its source reads.
        reader.read (&buffer, 0, blockSize, reader.lengthInSamples - blockSize / 2, true, useRight);
        reader.read (&buffer, 0, blockSize, reader.lengthInSamples + 1, true, useRight);
    }

    void readAudioFile (const juce::String& extension, const uint8_t* data, size_t size)
    {
        static engine::AudioFileFormatManager formats;
        auto file = writeInputFile (data, size, extension);
        auto* format = formats.findFormatForFile (file);

        if (format == nullptr)
            return;

        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (new juce::MemoryInputStream (data, size, false), true));

        if (reader != nullptr)
            readEverySample (*reader);

        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));

        if (mapped != nullptr && mapped->mapEntireFile())
            readEverySample (*mapped);
    }

    void deliverPendingMessages()
    {
        // Each call delivers what is waiting (one message at least) and returns at once.
        for (int i = 0; i < 64; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }
}
