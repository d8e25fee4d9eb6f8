#include "engine/audio_files/RexAudioFormat.h"
#include "engine/audio_files/RexAudioFormatReader.h"
#include "engine/audio_files/RexSystem.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct LogCapture  : public juce::Logger
    {
        LogCapture()            { juce::Logger::setCurrentLogger (this); }
        ~LogCapture() override  { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override   { lines.add (message); }
        juce::StringArray lines;
    };

    // A decoder that serves a loop described by the test; each slice renders a
    // constant value per channel (channel c gets value * (c + 1)).
    struct FakeRexLibrary  : public RexLibrary
    {
        struct Slice
        {
            std::int32_t ppqPosition, sampleLength;
            float value;
        };

        std::int32_t initialise() override      { return initialiseResult; }
        void uninitialise() override            { ++numUninitialised; }

        std::int32_t create (Handle& h, const void*, std::int32_t) override
        {
            if (createResult == noError)
                h = this;

            return createResult;
        }

        void deleteHandle (Handle& h) override
        {
            ++numDeleted;
            h = nullptr;
        }

        std::int32_t getInfo (Handle, std::int32_t size, Info& i) override
        {
            infoSizeAsked = size;
            i = info;
            i.numSlices = (std::int32_t) slices.size();
            return noError;
        }

        std::int32_t setOutputSampleRate (Handle, std::int32_t rate) override
        {
            outputRate = rate;
            return noError;
        }

        std::int32_t getSliceInfo (Handle, std::int32_t index, std::int32_t size, SliceInfo& s) override
        {
            sliceSizeAsked = size;
            s = { slices[(size_t) index].ppqPosition, slices[(size_t) index].sampleLength };
            return noError;
        }

        std::int32_t renderSlice (Handle, std::int32_t index, std::int32_t numFrames, float* const* outputs) override
        {
            ++numRendered;

            for (int ch = 0; ch < info.numChannels; ++ch)
                for (int i = 0; i < numFrames; ++i)
                    outputs[ch][i] = slices[(size_t) index].value * (float) (ch + 1);

            return renderResult;
        }

        Info info;
        std::vector<Slice> slices;
        std::int32_t initialiseResult = noError, createResult = noError, renderResult = noError;
        int infoSizeAsked = 0, sliceSizeAsked = 0, outputRate = 0;
        int numDeleted = 0, numRendered = 0, numUninitialised = 0;
    };

    // A stereo loop of four beats at 120 bpm and 44.1 kHz: 88200 frames.
    RexLibrary::Info makeLoopInfo()
    {
        RexLibrary::Info info;
        info.numChannels = 2;
        info.sampleRate = 44100;
        info.tempo = 120000;
        info.ppqLength = 61440;
        info.timeSigNumerator = 3;
        info.timeSigDenominator = 4;
        info.bitDepth = 24;
        return info;
    }

    struct StreamWithFlag  : public juce::MemoryInputStream
    {
        explicit StreamWithFlag (bool& flag) : juce::MemoryInputStream ("rex bytes", 9, false), deleted (flag) {}
        ~StreamWithFlag() override   { deleted = true; }
        bool& deleted;
    };

    struct RexAudioFormatTests  : public ::testing::Test
    {
        RexAudioFormatTests()
        {
            auto lib = std::make_unique<FakeRexLibrary>();
            library = lib.get();
            library->info = makeLoopInfo();
            system = std::make_unique<RexSystem> (std::move (lib));
        }

        std::unique_ptr<juce::AudioFormatReader> open()
        {
            RexAudioFormat format (system.get());
            return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new juce::MemoryInputStream ("rex bytes", 9, false), true));
        }

        LogCapture log;
        FakeRexLibrary* library = nullptr;
        std::unique_ptr<RexSystem> system;
    };
}

TEST_F (RexAudioFormatTests, LaysOutSlicesAtTheLoopsTempo)
{
    library->slices = { { 0, 11100, 0.25f },        // overlaps the next slice by 75 frames
                        { 7680, 100, 0.5f },        // half a beat: frame 11025
                        { 15360, 10, 0.125f },      // one beat: frame 22050
                        { 46080, 30000, 0.0625f },  // three beats: frame 66150, cut at the end
                        { 61440, 10, 1.0f } };      // starts at the end: skipped

    auto reader = open();
    ASSERT_NE (reader, nullptr);

    EXPECT_EQ (reader->lengthInSamples, 88200);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_TRUE (reader->usesFloatingPointData);

    EXPECT_EQ (library->infoSizeAsked, 36);
    EXPECT_EQ (library->sliceSizeAsked, 8);
    EXPECT_EQ (library->outputRate, 44100);
    EXPECT_EQ (library->numDeleted, 1);

    const auto& meta = reader->metadataValues;
    EXPECT_EQ (meta["rex beat points"], "0;11025;22050;66150;88200");
    EXPECT_EQ (meta["rex tempo"], juce::String (120.0));
    EXPECT_EQ (meta["rex numerator"], "3");
    EXPECT_EQ (meta["rex denominator"], "4");

    juce::AudioBuffer<float> out (2, 88200);
    ASSERT_TRUE (reader->read (&out, 0, 88200, 0, true, true));

    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (out.getSample (1, 0), 0.5f);
    EXPECT_FLOAT_EQ (out.getSample (0, 11025), 0.75f);     // overlapping slices sum
    EXPECT_FLOAT_EQ (out.getSample (0, 11100), 0.5f);
    EXPECT_FLOAT_EQ (out.getSample (0, 11125), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 22050), 0.125f);
    EXPECT_FLOAT_EQ (out.getSample (0, 66149), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 88199), 0.0625f);
}

TEST_F (RexAudioFormatTests, ALoopWithoutSlicesHasNoBeatPoints)
{
    auto reader = open();
    ASSERT_NE (reader, nullptr);
    EXPECT_FALSE (reader->metadataValues.containsKey ("rex beat points"));
    EXPECT_EQ (reader->metadataValues["rex tempo"], juce::String (120.0));
}

TEST_F (RexAudioFormatTests, FillsOnlyTheLoopsChannelsAndClearsPastTheEnd)
{
    library->slices = { { 0, 88200, 0.25f } };
    auto reader = open();
    ASSERT_NE (reader, nullptr);

    juce::AudioBuffer<float> out (4, 20);

    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill (out.getWritePointer (ch), 9.0f, 20);

    auto read = [&] (juce::int64 start)
    {
        return reader->readSamples (reinterpret_cast<int* const*> (out.getArrayOfWritePointers()), 4, 0, start, 20);
    };

    ASSERT_TRUE (read (88170));
    EXPECT_FLOAT_EQ (out.getSample (0, 19), 0.25f);
    EXPECT_FLOAT_EQ (out.getSample (1, 19), 0.5f);

    for (int ch = 2; ch < 4; ++ch)
        EXPECT_FLOAT_EQ (out.getSample (ch, 0), 9.0f) << ch;

    // Ten frames of the loop, then ten beyond its end, which read as silence.
    ASSERT_TRUE (read (88190));
    EXPECT_FLOAT_EQ (out.getSample (0, 9), 0.25f);
    EXPECT_FLOAT_EQ (out.getSample (1, 9), 0.5f);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (1, 19), 0.0f);
}

TEST_F (RexAudioFormatTests, RejectsValuesThatWouldBreakTheLayout)
{
    struct Case
    {
        const char* what;
        std::function<void (RexLibrary::Info&)> change;
        std::int32_t sliceLength;
    };

    const Case cases[] = {
        { "zero tempo",          [] (auto& i) { i.tempo = 0; }, 10 },
        { "negative tempo",      [] (auto& i) { i.tempo = -120000; }, 10 },
        { "zero length",         [] (auto& i) { i.ppqLength = 0; }, 10 },
        { "negative length",     [] (auto& i) { i.ppqLength = -61440; }, 10 },
        { "ten minute length",   [] (auto& i) { i.ppqLength = 15360 * 1200; }, 10 },
        { "no channels",         [] (auto& i) { i.numChannels = 0; }, 10 },
        { "zero sample rate",    [] (auto& i) { i.sampleRate = 0; }, 10 },
        { "negative slice",      [] (auto&) {}, -5 },
        { "huge slice",          [] (auto&) {}, std::numeric_limits<std::int32_t>::max() },
    };

    for (auto& c : cases)
    {
        library->info = makeLoopInfo();
        c.change (library->info);
        library->slices = { { 0, c.sliceLength, 1.0f } };
        library->numRendered = 0;
        log.lines.clear();

        EXPECT_EQ (open(), nullptr) << c.what;
        EXPECT_EQ (library->numRendered, 0) << c.what;
        ASSERT_EQ (log.lines.size(), 1) << c.what;
        EXPECT_TRUE (log.lines[0].startsWith ("*** ERROR: REX file rejected: ")) << c.what;
    }
}

TEST_F (RexAudioFormatTests, AFailingCallLogsItsCodeAndHandsTheStreamBack)
{
    library->createResult = RexLibrary::fileCorrupt;

    bool deleted = false;
    auto stream = std::make_unique<StreamWithFlag> (deleted);
    RexAudioFormat format (system.get());

    EXPECT_EQ (format.createReaderFor (stream.get(), false), nullptr);
    EXPECT_FALSE (deleted);
    EXPECT_EQ (log.lines, juce::StringArray ("*** ERROR: REX (Code 106): File is corrupt"));

    EXPECT_EQ (format.createReaderFor (stream.release(), true), nullptr);
    EXPECT_TRUE (deleted);

    library->createResult = RexLibrary::noError;
    library->renderResult = 150;
    library->slices = { { 0, 10, 1.0f } };
    log.lines.clear();

    EXPECT_EQ (open(), nullptr);
    EXPECT_EQ (log.lines, juce::StringArray ("*** ERROR: REX (Code 150): Undefined"));
    EXPECT_EQ (library->numDeleted, 1);     // only the handle that was made
}

TEST (RexAudioFormat, WithoutADecoderEveryFileIsUnreadableAfterOneLogLine)
{
    LogCapture log;
    RexSystem rex (createPlatformRexLibrary());

    EXPECT_FALSE (rex.isInitialised());
    EXPECT_EQ (log.lines, juce::StringArray ("*** ERROR: REX (Code 200): DLL Not Initialized"));

    RexAudioFormat format (&rex);

    for (int i = 0; i < 2; ++i)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream ("x", 1, false), true));
        EXPECT_EQ (reader, nullptr);
    }

    EXPECT_EQ (log.lines.size(), 1);

    // The process's own decoder is this platform's, too.
    RexAudioFormat processFormat;
    EXPECT_EQ (processFormat.createReaderFor (new juce::MemoryInputStream ("x", 1, false), true), nullptr);
}

TEST (RexAudioFormat, IsAReadOnlyFormatOfThreeExtensions)
{
    RexAudioFormat format;

    EXPECT_EQ (format.getFormatName(), "REX2 file");
    EXPECT_EQ (format.getFileExtensions(), juce::StringArray (".rx2", ".rex", ".rcy"));
    EXPECT_TRUE (format.canHandleFile (juce::File ("/loops/beat.RCY")));
    EXPECT_FALSE (format.canHandleFile (juce::File ("/loops/beat.wav")));
    EXPECT_TRUE (format.isCompressed());
    EXPECT_TRUE (format.getPossibleSampleRates().isEmpty());

    juce::MemoryOutputStream out;
    EXPECT_EQ (format.createWriterFor (&out, 44100.0, 2, 24, {}, 0), nullptr);
    EXPECT_EQ (format.createMemoryMappedReader (juce::File ("/loops/beat.rx2")), nullptr);
}
