#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/audio_files/AudioFileUtils.h"
#include "engine/audio_files/AudioFileWriter.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    // Sine waves, a different frequency per channel.
    juce::AudioBuffer<float> makeSine (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (ch + 1) * i / 44100.0));

        return buffer;
    }

    struct AudioFileReadWriteTests  : public ::testing::Test
    {
        AudioFileFormatManager& formats()   { return env.engine.getAudioFileFormatManager(); }

        AudioFile write (const juce::String& name, juce::AudioFormat* format, const juce::AudioBuffer<float>& buffer,
                         int bits = 16, const juce::StringPairArray& metadata = {}, double rate = 44100.0)
        {
            AudioFile file (env.engine, env.folder.getChildFile (name));
            AudioFileWriter::Ptr writer (new AudioFileWriter (file, format, buffer.getNumChannels(), rate, bits, metadata, 0));
            EXPECT_TRUE (writer->isOpen()) << name;
            EXPECT_TRUE (writer->appendBuffer (buffer, buffer.getNumSamples())) << name;
            writer->closeForWriting();
            return file;
        }

        // The information as the file reader makes it, straight from the file.
        AudioFileInfo readInfo (const AudioFile& file)
        {
            juce::AudioFormat* format = nullptr;
            auto reader = AudioFileUtils::createReaderFindingFormat (env.engine, file.getFile(), format);
            return AudioFileInfo (file, reader.get(), format);
        }

        juce::AudioBuffer<float> readAll (const AudioFile& file)   { return env.readThroughEngine (file.getFile()); }

        quellmark::testing::TestEngine env;
    };
}

TEST_F (AudioFileReadWriteTests, EveryWritableFormatRoundTrips)
{
    struct Case
    {
        const char* name;
        juce::AudioFormat* format;
        int bits;
        bool lossless, needsProxy, isFloat;
    };

    const Case cases[] =
    {
        { "take.wav",      formats().getWavFormat(),   24, true,  false, false },
        { "take.aif",      formats().getAiffFormat(),  16, true,  false, false },
        { "take.flac",     formats().getFlacFormat(),  24, true,  true,  false },
        { "take.ogg",      formats().getOggFormat(),   16, false, true,  true },
        { "take.qmkaudio", formats().getFloatFormat(), 32, true,  false, true },
    };

    const auto source = makeSine (2, 44100);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto file = write (c.name, c.format, source, c.bits);
        auto info = readInfo (file);

        EXPECT_TRUE (info.wasRead);
        EXPECT_EQ (info.format->getFormatName(), c.format->getFormatName());
        EXPECT_EQ (info.hash, file.getHash());
        EXPECT_EQ (info.sampleRate, 44100.0);
        EXPECT_EQ (info.numChannels, 2);
        EXPECT_EQ (info.needsCachedProxy, c.needsProxy);
        EXPECT_EQ (info.isFloatingPoint, c.isFloat);
        EXPECT_EQ (info.fileModificationTime, file.getFile().getLastModificationTime());

        if (c.lossless)
        {
            EXPECT_EQ (info.lengthInSamples, 44100);
            EXPECT_EQ (info.bitsPerSample, c.bits);
        }

        const auto decoded = readAll (file);
        ASSERT_EQ (decoded.getNumChannels(), 2);
        const auto n = juce::jmin (decoded.getNumSamples(), source.getNumSamples());
        ASSERT_GT (n, 40000);

        double error = 0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                error = juce::jmax (error, (double) std::abs (decoded.getSample (ch, i) - source.getSample (ch, i)));

        EXPECT_LT (error, c.lossless ? 1.0e-4 : 0.1);
    }
}

TEST_F (AudioFileReadWriteTests, Mp3FilesWrittenByTheEncoderAreRead)
{
    formats().checkForMp3Encoder();
    auto* encoder = formats().getMp3EncoderFormat();

    if (encoder == nullptr)
        GTEST_SKIP() << "the lame encoder is not installed, so no MP3 file can be made";

    const auto source = makeSine (2, 44100);
    auto* writerFormat = formats().getWritableFormats().getLast();
    auto file = write ("take.mp3", writerFormat, source);

    auto info = readInfo (file);
    ASSERT_TRUE (info.wasRead);
    EXPECT_EQ (info.format->getFormatName(), "MP3 file");
    EXPECT_EQ (info.sampleRate, 44100.0);
    EXPECT_EQ (info.numChannels, 2);
    EXPECT_TRUE (info.needsCachedProxy);
    EXPECT_NEAR ((double) info.lengthInSamples, 44100.0, 4410.0);

    const auto decoded = readAll (file);
    EXPECT_GT (decoded.getMagnitude (0, 0, decoded.getNumSamples()), 0.3f);
}

TEST_F (AudioFileReadWriteTests, WritingOverAFileReplacesAllOfIt)
{
    const auto longSource = makeSine (2, 44100);
    const auto shortSource = makeSine (1, 1000);

    for (auto* format : { formats().getWavFormat(), formats().getAiffFormat(), formats().getFlacFormat(), formats().getFloatFormat() })
    {
        SCOPED_TRACE (format->getFormatName());
        const auto ext = format->getFileExtensions()[0];

        auto fresh = write ("fresh" + ext, format, shortSource);
        auto file = write ("over" + ext, format, longSource);
        write ("over" + ext, format, shortSource);

        EXPECT_EQ (file.getFile().getSize(), fresh.getFile().getSize());

        auto info = readInfo (file);
        EXPECT_EQ (info.numChannels, 1);
        EXPECT_EQ (info.lengthInSamples, 1000);
    }
}

TEST_F (AudioFileReadWriteTests, AFormatThatRefusesLeavesTheOldFileAlone)
{
    const auto source = makeSine (2, 1000);
    auto file = write ("keep.flac", formats().getFlacFormat(), source);
    const auto sizeBefore = file.getFile().getSize();

    // FLAC has no 32-bit integer samples.
    AudioFileWriter::Ptr writer (new AudioFileWriter (file, formats().getFlacFormat(), 2, 44100.0, 32, {}, 0));
    EXPECT_FALSE (writer->isOpen());
    EXPECT_FALSE (writer->appendBuffer (source, 1000));
    writer->closeForWriting();

    EXPECT_EQ (file.getFile().getSize(), sizeBefore);
    EXPECT_EQ (readInfo (file).lengthInSamples, 1000);
}

TEST_F (AudioFileReadWriteTests, WriterMakesMissingFoldersAndLimitsToTheBuffer)
{
    auto source = makeSine (1, 500);
    AudioFile file (env.engine, env.folder.getChildFile ("new/deeper/take.wav"));

    {
        AudioFileWriter::Ptr writer (new AudioFileWriter (file, formats().getWavFormat(), 2, 44100.0, 16, {}, 0));
        ASSERT_TRUE (writer->isOpen());
        EXPECT_TRUE (writer->appendBuffer (source, 100000));  // one channel short: the other is silence
    }

    auto info = readInfo (file);
    EXPECT_EQ (info.lengthInSamples, 500);
    EXPECT_EQ (info.numChannels, 2);
    EXPECT_EQ (readAll (file).getMagnitude (1, 0, 500), 0.0f);
}

TEST_F (AudioFileReadWriteTests, BadFilesGiveNoReaderAndNoCrash)
{
    const auto source = makeSine (2, 4410);
    auto wav = write ("good.wav", formats().getWavFormat(), source);
    auto flac = write ("good.flac", formats().getFlacFormat(), source);
    auto ogg = write ("good.ogg", formats().getOggFormat(), source);

    juce::MemoryBlock wavData, flacData, oggData;
    wav.getFile().loadFileAsData (wavData);
    flac.getFile().loadFileAsData (flacData);
    ogg.getFile().loadFileAsData (oggData);

    struct Case { const char* name; juce::MemoryBlock data; };
    const Case unreadable[] =
    {
        { "empty.wav",        {} },
        { "text.wav",         juce::MemoryBlock ("not audio at all", 16) },
        { "headless.wav",     juce::MemoryBlock (wavData.begin(), 30) },
        { "flacdata.wav",     flacData },
        { "wavdata.ogg",      wavData },
        { "cut.ogg",          juce::MemoryBlock (oggData.begin(), 20) },
        { "cut.flac",         juce::MemoryBlock (flacData.begin(), 20) },
        { "empty.qmkaudio",   {} },
        { "noise.mp3",        juce::MemoryBlock (2000, true) },
        { "noise.aif",        juce::MemoryBlock ("FORM\0\0\0\4AIFF", 12) },
    };

    for (auto& c : unreadable)
    {
        SCOPED_TRACE (c.name);
        AudioFile file (env.engine, env.folder.getChildFile (c.name));
        file.getFile().deleteFile();
        ASSERT_TRUE (file.getFile().create());
        file.getFile().appendData (c.data.getData(), c.data.getSize());

        auto info = readInfo (file);
        EXPECT_FALSE (info.wasRead);
        EXPECT_EQ (info.format, nullptr);
        EXPECT_EQ (info.lengthInSamples, 0);
        EXPECT_EQ (info.getSummaryText(), juce::String());
    }

    // Files cut off inside their audio still open; what is missing reads as silence or not at all.
    const Case truncated[] =
    {
        { "cut.wav",      juce::MemoryBlock (wavData.begin(), wavData.getSize() / 2) },
        { "cutaudio.flac", juce::MemoryBlock (flacData.begin(), flacData.getSize() / 2) },
        { "cutaudio.ogg",  juce::MemoryBlock (oggData.begin(), oggData.getSize() / 2) },
    };

    for (auto& c : truncated)
    {
        SCOPED_TRACE (c.name);
        AudioFile file (env.engine, env.folder.getChildFile (c.name));
        file.getFile().deleteFile();
        ASSERT_TRUE (file.getFile().create());
        file.getFile().appendData (c.data.getData(), c.data.getSize());
        readAll (file);
    }
}

TEST_F (AudioFileReadWriteTests, WavLoopMetadataComesBackAsLoopInfo)
{
    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::acidBeats, "8");
    metadata.set (juce::WavAudioFormat::acidNumerator, "4");
    metadata.set (juce::WavAudioFormat::acidDenominator, "4");
    metadata.set (juce::WavAudioFormat::acidRootSet, "1");
    metadata.set (juce::WavAudioFormat::acidRootNote, "60");
    metadata.set (juce::WavAudioFormat::acidOneShot, "0");

    auto file = write ("loop.wav", formats().getWavFormat(), makeSine (2, 176400), 24, metadata);
    auto info = readInfo (file);

    EXPECT_EQ (info.loopInfo.getNumBeats(), 8.0);
    EXPECT_EQ (info.loopInfo.getRootNote(), 60);
    EXPECT_DOUBLE_EQ (info.loopInfo.getBpm(), 120.0);
    EXPECT_TRUE (info.loopInfo.isLoopable());

    EXPECT_EQ (info.getSummaryText(), "44.1 kHz, 24 bit stereo, " + juce::RelativeTime (4.0).getDescription()
                                        + "\n8 beats, 120.0 bpm, 4/4, C4");

    // The same loop information read from the file alone.
    LoopInfo fromFile (env.engine, file.getFile());
    EXPECT_EQ (fromFile.getNumBeats(), 8.0);

    // A copy of the information has its own loop information.
    auto copy = info;
    copy.loopInfo.setDoubleProperty (IDs::numBeats, 2.0);
    EXPECT_EQ (info.loopInfo.getNumBeats(), 8.0);
}

TEST_F (AudioFileReadWriteTests, SummarisesMonoFilesOnOneLine)
{
    AudioFileInfo info (env.engine);
    info.sampleRate = 22050.0;
    info.numChannels = 1;
    info.bitsPerSample = 0;
    info.lengthInSamples = 0;

    EXPECT_EQ (info.getSummaryText(), "22.1 kHz, mono, 0");

    info.loopInfo.setDoubleProperty (IDs::numBeats, 1.0);
    EXPECT_EQ (info.getSummaryText(), "22.1 kHz, mono, 0\n1 beat");
}
