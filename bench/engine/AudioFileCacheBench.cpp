#include "engine/audio_files/AudioFileCache.h"

#include "engine/audio_files/AudioFileManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "tests/engine/utilities/MemoryPropertyStorage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

using namespace quellmark::engine;

namespace
{
    struct NoDevices  : public EngineBehaviour
    {
        bool openDevicesAtStartup() override    { return false; }
    };

    // A stereo 16-bit file of ten seconds, mapped before the timing starts.
    struct CachedFileFixture
    {
        CachedFileFixture()
        {
            juce::AudioBuffer<float> signal (2, 441000);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < signal.getNumSamples(); ++i)
                    signal.setSample (c, i, std::sin ((float) i * 0.01f * (float) (c + 1)) * 0.5f);

            folder.createDirectory();
            juce::WavAudioFormat wav;
            auto stream = std::make_unique<juce::FileOutputStream> (file);
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
            stream.release();
            writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
            writer.reset();

            reader = engine.getAudioFileManager().getAudioFileCache().createReader (AudioFile (engine, file));
            juce::AudioBuffer<float> warmUp (2, 1);
            reader->readSamples (1, warmUp, juce::AudioChannelSet::stereo(), 0, juce::AudioChannelSet::stereo(), -1);
        }

        ~CachedFileFixture()
        {
            reader = nullptr;
            folder.deleteRecursively();
        }

        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        juce::File folder { juce::File::createTempFile ("bench") };
        juce::File file { folder.getChildFile ("signal.wav") };
        juce::PropertySet settings;     // in memory: the benchmark leaves no settings behind
        Engine engine { std::make_unique<quellmark::testing::MemoryPropertyStorage> (settings, folder), nullptr, std::make_unique<NoDevices>() };
        AudioFileCache::Reader::Ptr reader;
    };
}

// One playback block read through a mapped reader, as the audio thread does it.
static void cachedReaderReadBlock (benchmark::State& state)
{
    CachedFileFixture fixture;
    const auto blockSize = (int) state.range (0);
    juce::AudioBuffer<float> block (2, blockSize);
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto length = fixture.reader->getLengthInSamples();
    juce::int64 position = 0;

    for (auto _ : state)
    {
        fixture.reader->setReadPosition (position);
        const bool ok = fixture.reader->readSamples (blockSize, block, stereo, 0, stereo, 3);
        benchmark::DoNotOptimize (ok);
        benchmark::DoNotOptimize (block.getReadPointer (0));

        position += blockSize;

        if (position + blockSize > length)
            position = 0;
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

BENCHMARK (cachedReaderReadBlock)->Arg (64)->Arg (512)->Arg (4096);
