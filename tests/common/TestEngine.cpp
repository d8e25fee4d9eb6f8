#include "tests/common/TestEngine.h"

#include "engine/audio_files/AudioFileUtils.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

namespace quellmark::testing
{
    namespace
    {
        template <typename Type>
        std::unique_ptr<Type> makeOwned (Type*& pointer)
        {
            auto owned = std::make_unique<Type>();
            pointer = owned.get();
            return owned;
        }

        std::unique_ptr<engine::PropertyStorage> makeStorage (juce::PropertySet& settings, const juce::File& folder,
                                                              MemoryPropertyStorage*& pointer)
        {
            auto owned = std::make_unique<MemoryPropertyStorage> (settings, folder);
            pointer = owned.get();
            return owned;
        }

        std::unique_ptr<engine::EngineBehaviour> makeBehaviour (RecordingEngineBehaviour*& pointer,
                                                                const std::function<void (RecordingEngineBehaviour&)>& configure)
        {
            auto owned = makeOwned (pointer);

            if (configure)
                configure (*owned);

            return owned;
        }
    }

    //==============================================================================
    TestEngine::TestEngine (const juce::String& folderName, std::function<void (RecordingEngineBehaviour&)> configure)
        : folder (createTemporaryFolder (folderName)),
          settingsFolder (createTemporaryFolder (folderName + "-settings")),
          engine (makeStorage (settings, settingsFolder, storage), makeOwned (uiPointer), makeBehaviour (behaviourPointer, configure)),
          ui (*uiPointer),
          behaviour (*behaviourPointer)
    {
    }

    TestEngine::~TestEngine() = default;

    std::unique_ptr<engine::Edit> TestEngine::createEditWith (EditSpec spec)
    {
        engine::Edit::CreationOptions options { engine, spec.state };
        options.role = spec.role;
        options.editProjectItemID = spec.projectItemID;
        options.editFileGetter = spec.editFileGetter;
        options.pathResolver = spec.pathResolver;

        auto edit = std::make_unique<engine::Edit> (options);

        if (spec.waitUntilLoaded)
            runDispatchLoopUntil ([&edit] { return ! edit->isStillLoading() && ! edit->isChangeResetPending(); });

        return edit;
    }

    std::unique_ptr<engine::Edit> TestEngine::createEdit (juce::ValueTree state, engine::Edit::Role role)
    {
        EditSpec spec;
        spec.state = state;
        spec.role = role;
        return createEditWith (spec);
    }

    juce::File TestEngine::resolveAbsolutePathsOnly (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    juce::ValueTree TestEngine::makeEditState (std::initializer_list<std::pair<juce::Identifier, juce::String>> tracks)
    {
        juce::ValueTree state (engine::IDs::EDIT);

        for (auto& [type, name] : tracks)
        {
            juce::ValueTree track (type);
            track.setProperty (engine::IDs::name, name, nullptr);
            state.appendChild (track, nullptr);
        }

        return state;
    }

    //==============================================================================
    engine::AudioFile TestEngine::writeAudioFile (const juce::String& fileName, const juce::AudioBuffer<float>& signal,
                                                  int bitsPerSample, double sampleRate, const juce::StringPairArray& metadata)
    {
        auto f = folder.getChildFile (fileName);
        f.deleteFile();

        std::unique_ptr<juce::AudioFormat> format;

        if (f.hasFileExtension ("ogg"))
            format = std::make_unique<juce::OggVorbisAudioFormat>();
        else if (f.hasFileExtension ("aif;aiff"))
            format = std::make_unique<juce::AiffAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();

        auto stream = std::make_unique<juce::FileOutputStream> (f);
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate,
                                                                                  (unsigned int) signal.getNumChannels(),
                                                                                  bitsPerSample, metadata, 0));
        jassert (writer != nullptr);

        if (writer == nullptr)
            return engine::AudioFile (engine);

        stream.release();
        writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
        writer.reset();
        return { engine, f };
    }

    juce::AudioBuffer<float> TestEngine::readThroughEngine (const juce::File& f)
    {
        juce::AudioFormat* format = nullptr;
        auto reader = engine::AudioFileUtils::createReaderFindingFormat (engine, f, format);

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    //==============================================================================
    TestClipOwner::TestClipOwner (engine::Edit& e)
        : edit (e), state (engine::IDs::CLIPLIST)
    {
        edit.state.appendChild (state, nullptr);
        initialiseClipOwner (edit, state);
    }

    //==============================================================================
    TestEdit::TestEdit (const juce::String& folderName)
        : TestEdit (folderName, EditSpec { .pathResolver = resolveAbsolutePathsOnly })
    {
    }

    TestEdit::TestEdit (const juce::String& folderName, EditSpec spec)
        : TestEngine (folderName)
    {
        edit = createEditWith (spec);
        owner = std::make_unique<TestClipOwner> (*edit);
    }

    TestEdit::~TestEdit()
    {
        owner.reset();
        edit.reset();
    }

    engine::Clip* TestEdit::addClip (double start, double end, double offset, const juce::Identifier& type)
    {
        juce::ValueTree v (type);
        engine::setClipStateProperties (v, "Clip", edit->createNewItemID(),
                                        { { engine::TimePosition::fromUnits (start), engine::TimePosition::fromUnits (end) },
                                          engine::TimeDuration::fromUnits (offset) });
        return engine::insertClipWithState (*owner, v);
    }

    //==============================================================================
    namespace signals
    {
        juce::AudioBuffer<float> ramp (int numChannels, int numFrames, float step, float channelOffset)
        {
            juce::AudioBuffer<float> buffer (numChannels, numFrames);

            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < numFrames; ++i)
                    buffer.setSample (c, i, (float) i * step + (float) c * channelOffset);

            return buffer;
        }

        juce::AudioBuffer<float> constant (int numChannels, int numFrames, float value)
        {
            juce::AudioBuffer<float> buffer (numChannels, numFrames);

            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numFrames);

            return buffer;
        }

        juce::AudioBuffer<float> pattern (int numChannels, int numFrames)
        {
            juce::AudioBuffer<float> buffer (numChannels, numFrames);

            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < numFrames; ++i)
                    buffer.setSample (c, i, (float) (((i * 7 + c * 50) % 200) - 100) / 128.0f);

            return buffer;
        }
    }
}
