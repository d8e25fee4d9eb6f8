#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/FloatAudioFormat.h"
#include "tests/common/TestHelpers.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    juce::StringArray namesOf (const juce::Array<juce::AudioFormat*>& formats)
    {
        juce::StringArray names;

        for (auto* f : formats)
            names.add (f->getFormatName());

        return names;
    }

    juce::StringArray namesOf (juce::AudioFormatManager& manager)
    {
        juce::StringArray names;

        for (auto* f : manager)
            names.add (f->getFormatName());

        return names;
    }

    juce::StringArray list (std::initializer_list<const char*> names)
    {
        juce::StringArray result;

        for (auto* n : names)
            result.add (n);

        return result;
    }

    // A format of extension ".tst" that reads nothing.
    struct TestFormat  : public juce::AudioFormat
    {
        TestFormat() : juce::AudioFormat ("Test file", ".tst") {}
        juce::Array<int> getPossibleSampleRates() override    { return {}; }
        juce::Array<int> getPossibleBitDepths() override      { return {}; }
        bool canDoStereo() override                           { return true; }
        bool canDoMono() override                             { return true; }
        juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteOnFailure) override
        {
            if (deleteOnFailure)
                std::unique_ptr<juce::InputStream> { in };

            return nullptr;
        }
        using juce::AudioFormat::createWriterFor;
        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                  const juce::StringPairArray&, int) override   { return nullptr; }
    };

    // Collects log lines while it exists.
    struct LogCapture  : public juce::Logger
    {
        LogCapture()            { juce::Logger::setCurrentLogger (this); }
        ~LogCapture() override  { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override   { lines.add (message); }
        juce::StringArray lines;
    };

    // Points the search path at an empty folder while it exists.
    struct EmptySearchPath
    {
        EmptySearchPath()   { setenv ("PATH", quellmark::testing::createTemporaryFolder ("nopath").getFullPathName().toRawUTF8(), 1); }
        ~EmptySearchPath()  { setenv ("PATH", saved.toRawUTF8(), 1); }
        juce::String saved { juce::SystemStats::getEnvironmentVariable ("PATH", {}) };
    };
}

TEST (AudioFileFormatManagerTests, ListsItsFormatsInOrder)
{
    AudioFileFormatManager manager;

    const auto all = list ({ "WAV file", "AIFF file", "Quellmark audio file", "Ogg-Vorbis file", "FLAC file",
                             "REX2 file", "Windows Media", "MP3 file" });

    EXPECT_EQ (namesOf (manager.getAllFormats()), all);
    EXPECT_EQ (namesOf (manager.getReadableFormats()), all);
    EXPECT_EQ (namesOf (manager.getReadFormats()), all);
    EXPECT_EQ (namesOf (manager.getWritableFormats()), list ({ "WAV file", "AIFF file", "Ogg-Vorbis file", "FLAC file" }));
    EXPECT_EQ (namesOf (manager.getWriteFormats()), list ({ "WAV file", "AIFF file", "Quellmark audio file", "Ogg-Vorbis file", "FLAC file" }));
    EXPECT_EQ (namesOf (manager.getMemoryMappedFormats()), list ({ "WAV file", "AIFF file", "Quellmark audio file" }));

    for (auto* registry : { &manager.getReadFormats(), &manager.getWriteFormats(), &manager.getMemoryMappedFormats() })
    {
        EXPECT_EQ (registry->getDefaultFormat()->getFormatName(), "WAV file");
        EXPECT_FALSE (manager.getAllFormats().contains (registry->getDefaultFormat()));  // instances of its own
    }

    EXPECT_EQ (manager.getAllFormats()[2], manager.getFloatFormat());
    EXPECT_EQ (manager.getMp3EncoderFormat(), nullptr);
}

TEST (AudioFileFormatManagerTests, FindsFormatsByFileAndByName)
{
    AudioFileFormatManager manager;
    auto folder = quellmark::testing::createTemporaryFolder ("formats");

    const std::pair<const char*, juce::AudioFormat*> byFile[] =
    {
        { "a.wav", manager.getWavFormat() },       { "a.aif", manager.getAiffFormat() },
        { "a.flac", manager.getFlacFormat() },     { "a.ogg", manager.getOggFormat() },
        { "a.mp3", manager.getMp3ReaderFormat() }, { "a.rx2", manager.getRexFormat() },
        { "a.wma", manager.getWindowsMediaFormat() },
        { "a.qmkaudio", manager.getFloatFormat() }, { "freeze_1.freeze", manager.getFloatFormat() },
        { "a.xyz", nullptr },
    };

    for (auto [name, expected] : byFile)
        EXPECT_EQ (manager.findFormatForFile (folder.getChildFile (name)), expected) << name;

    EXPECT_EQ (manager.findFormatByName ("FLAC file"), manager.getFlacFormat());
    EXPECT_EQ (manager.findFormatByName ("Windows Media"), manager.getWindowsMediaFormat());
    EXPECT_EQ (manager.findFormatByName ("flac file"), manager.getWavFormat());
    EXPECT_EQ (manager.findFormatByName ({}), manager.getWavFormat());
}

TEST (AudioFileFormatManagerTests, WindowsMediaKeepsItsPlaceButOpensNothing)
{
    AudioFileFormatManager manager;
    auto* format = manager.getWindowsMediaFormat();
    ASSERT_NE (format, nullptr);

    juce::MemoryBlock data (4096, true);
    EXPECT_EQ (format->createReaderFor (std::make_unique<juce::MemoryInputStream> (data, false).release(), true), nullptr);

    juce::MemoryOutputStream out;
    EXPECT_EQ (format->createWriterFor (&out, 44100.0, 2, 16, {}, 0), nullptr);
}

TEST (AudioFileFormatManagerTests, AddedFormatsAreReadAndMappedButNotOffered)
{
    AudioFileFormatManager manager;
    int made = 0;
    manager.addFormat ([&made]() -> juce::AudioFormat* { ++made; return std::make_unique<TestFormat>().release(); });

    EXPECT_EQ (made, 3);
    auto* found = manager.findFormatForFile (juce::File ("/tmp/x.tst"));
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (manager.findFormatByName ("Test file"), found);
    EXPECT_EQ (manager.getReadableFormats().getLast(), found);
    EXPECT_EQ (namesOf (manager.getReadFormats())[8], "Test file");
    EXPECT_EQ (namesOf (manager.getMemoryMappedFormats())[3], "Test file");
    EXPECT_FALSE (namesOf (manager.getWriteFormats()).contains ("Test file"));
    EXPECT_FALSE (manager.getWritableFormats().contains (found));

    EXPECT_THROW (manager.addFormat ({}), std::bad_function_call);
    EXPECT_EQ (manager.getAllFormats().size(), 9);
}

TEST (AudioFileFormatManagerTests, InstallsTheMp3EncoderOnce)
{
    AudioFileFormatManager manager;
    auto kept = std::make_unique<TestFormat>();
    auto* first = kept.get();
    manager.addMp3EncoderFormat (std::make_unique<TestFormat>(), std::move (kept));
    manager.addMp3EncoderFormat (std::make_unique<TestFormat>(), std::make_unique<TestFormat>());

    EXPECT_EQ (manager.getMp3EncoderFormat(), first);
    EXPECT_EQ (manager.getWritableFormats().size(), 5);
    EXPECT_EQ (manager.getWriteFormats().getNumKnownFormats(), 6);

    // Already installed: nothing happens and nothing is logged.
    LogCapture log;
    manager.checkForMp3Encoder();
    EXPECT_EQ (manager.getMp3EncoderFormat(), first);
    EXPECT_TRUE (log.lines.isEmpty());
}

TEST (AudioFileFormatManagerTests, WithoutTheEncoderProgramNothingChanges)
{
    EmptySearchPath noPath;
    AudioFileFormatManager manager;
    LogCapture log;

    EXPECT_FALSE (manager.isMp3EncoderAvailable());
    manager.checkForMp3Encoder();

    EXPECT_EQ (manager.getMp3EncoderFormat(), nullptr);
    EXPECT_EQ (manager.getWritableFormats().size(), 4);
    EXPECT_TRUE (log.lines.isEmpty());
}

TEST (AudioFileFormatManagerTests, UsesTheInstalledEncoderProgram)
{
    AudioFileFormatManager manager;

    if (! manager.isMp3EncoderAvailable())
        GTEST_SKIP() << "the lame encoder is not installed";

    LogCapture log;
    manager.checkForMp3Encoder();
    manager.checkForMp3Encoder();

    ASSERT_NE (manager.getMp3EncoderFormat(), nullptr);
    EXPECT_EQ (manager.getMp3EncoderFormat()->getFormatName(), "MP3 file");
    EXPECT_EQ (manager.getWritableFormats().size(), 5);
    EXPECT_EQ (manager.getWritableFormats().getLast()->getFormatName(), "MP3 file");
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_EQ (log.lines[0], "LAME: using exe: " + AudioFileFormatManager::getMp3EncoderPath().getFullPathName());
}
