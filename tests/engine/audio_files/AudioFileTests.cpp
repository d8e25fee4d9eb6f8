#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/audio_files/AudioFileWriter.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct AudioFileTests  : public ::testing::Test
    {
        AudioFile writeSilence (const juce::String& name, int numChannels, int numSamples)
        {
            AudioFile file (env.engine, env.folder.getChildFile (name));
            AudioFileWriter::Ptr writer (new AudioFileWriter (file, env.engine.getAudioFileFormatManager().getWavFormat(),
                                                              numChannels, 44100.0, 16, {}, 0));
            juce::AudioBuffer<float> buffer (numChannels, numSamples);
            buffer.clear();
            writer->appendBuffer (buffer, numSamples);
            return file;
        }

        quellmark::testing::TestEngine env;
    };
}

TEST_F (AudioFileTests, IsKnownByTheHashOfItsPath)
{
    AudioFile none (env.engine);
    EXPECT_TRUE (none.isNull());
    EXPECT_EQ (none.getHash(), 0);
    EXPECT_FALSE (none.getInfo().wasRead);
    EXPECT_EQ (none.getLength(), 0.0);

    AudioFile upper (env.engine, env.folder.getChildFile ("Take.wav"));
    AudioFile lower (env.engine, env.folder.getChildFile ("take.wav"));
    EXPECT_EQ (upper.getHash(), upper.getFile().getFullPathName().hashCode64());
    EXPECT_NE (upper.getHash(), lower.getHash());
    EXPECT_NE (upper, lower);

    AudioFile assigned (env.engine);
    assigned = upper;
    EXPECT_EQ (assigned, upper);
    EXPECT_EQ (assigned.getFile(), upper.getFile());
}

TEST_F (AudioFileTests, AnswersFromTheFilesInformation)
{
    auto file = writeSilence ("second.wav", 2, 44100);

    EXPECT_EQ (file.getSampleRate(), 44100.0);
    EXPECT_EQ (file.getLengthInSamples(), 44100);
    EXPECT_DOUBLE_EQ (file.getLength(), 1.0);
    EXPECT_EQ (file.getNumChannels(), 2);
    EXPECT_EQ (file.getBitsPerSample(), 16);
    ASSERT_NE (file.getFormat(), nullptr);
    EXPECT_EQ (file.getFormat()->getFormatName(), "WAV file");

    AudioFile missing (env.engine, env.folder.getChildFile ("missing.wav"));
    EXPECT_EQ (missing.getLength(), 0.0);
    EXPECT_EQ (missing.getInfo().fileModificationTime, juce::Time());
}

TEST_F (AudioFileTests, DeletesEveryFileItCan)
{
    auto a = writeSilence ("a.wav", 1, 10);
    auto c = writeSilence ("c.wav", 1, 10);
    const juce::Array<juce::File> files { a.getFile(), env.folder.getChildFile ("b.wav"), c.getFile() };

    EXPECT_FALSE (AudioFile::deleteFiles (env.engine, files));
    EXPECT_FALSE (a.getFile().exists());
    EXPECT_FALSE (c.getFile().exists());
    EXPECT_TRUE (AudioFile::deleteFiles (env.engine, {}));
}
