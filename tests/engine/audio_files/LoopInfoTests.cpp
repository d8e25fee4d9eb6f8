#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/audio_files/LoopInfo.h"
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    // A reader that only carries metadata and a length.
    struct MetadataReader  : public juce::AudioFormatReader
    {
        MetadataReader (std::initializer_list<std::pair<const char*, const char*>> values,
                        double rate = 44100.0, juce::int64 length = 176400)
            : juce::AudioFormatReader (nullptr, "metadata")
        {
            sampleRate = rate;
            lengthInSamples = length;
            numChannels = 2;
            bitsPerSample = 16;

            for (auto [key, value] : values)
                metadataValues.set (key, value);
        }

        bool readSamples (int* const*, int, int, juce::int64, int) override   { return false; }
    };

    struct LoopInfoTests  : public ::testing::Test
    {
        // A 4-second, 44100 Hz file.
        AudioFileInfo fourSecondFile()
        {
            AudioFileInfo info (env.engine);
            info.sampleRate = 44100.0;
            info.lengthInSamples = 176400;
            return info;
        }

        AudioFileFormatManager& formats()   { return env.engine.getAudioFileFormatManager(); }

        quellmark::testing::TestEngine env;
    };
}

TEST_F (LoopInfoTests, StartsWithDefaultsAndIsNotLoopable)
{
    LoopInfo loop (env.engine);

    EXPECT_EQ (loop.state.getType(), IDs::LOOPINFO);
    EXPECT_EQ (loop.getNumBeats(), 0.0);
    EXPECT_EQ (loop.getNumerator(), 0);
    EXPECT_EQ (loop.getDenominator(), 0);
    EXPECT_FALSE (loop.isOneShot());
    EXPECT_EQ (loop.getBpm(), 0.0);
    EXPECT_EQ (loop.getRootNote(), -1);
    EXPECT_EQ (loop.getInMarker(), 0);
    EXPECT_EQ (loop.getOutMarker(), -1);
    EXPECT_FALSE (loop.isLoopable());

    loop.setDoubleProperty (IDs::numBeats, 8.0);
    loop.setIntProperty (IDs::numerator, 4);
    loop.setIntProperty (IDs::denominator, 4);
    EXPECT_TRUE (loop.isLoopable());
    loop.setOneShot (true);
    EXPECT_FALSE (loop.isLoopable());
}

TEST_F (LoopInfoTests, DerivesTempoFromBeatsAndLength)
{
    auto info = fourSecondFile();
    LoopInfo loop (env.engine);
    loop.setDoubleProperty (IDs::numBeats, 8.0);

    EXPECT_EQ (loop.getBeatsPerSecond (info), 2.0);

    loop.setInt64Property (IDs::inMarker, 88200);
    EXPECT_EQ (loop.getBeatsPerSecond (info), 4.0);
    loop.setInt64Property (IDs::inMarker, 0);

    auto unknownRate = info;
    unknownRate.sampleRate = 0;
    EXPECT_EQ (loop.getBeatsPerSecond (unknownRate), 2.0);

    const std::pair<double, double> tempos[] = { { 120.0, 8.0 }, { 29.0, 8.0 }, { 1001.0, 8.0 }, { 90.0, 6.0 } };

    for (auto [tempo, beats] : tempos)
    {
        loop.setBpm (tempo, info);
        EXPECT_DOUBLE_EQ (loop.getNumBeats(), beats) << tempo << " bpm";
    }

    // Without beats the tempo sets them from the length.
    LoopInfo empty (env.engine);
    empty.setBpm (120.0, info);
    EXPECT_DOUBLE_EQ (empty.getNumBeats(), 8.0);
}

TEST_F (LoopInfoTests, ReadsEachMetadataDialect)
{
    {
        SCOPED_TRACE ("AIFF apple loop");
        MetadataReader reader ({ { "apple root set", "1" }, { "apple root note", "62" }, { "apple one shot", "0" },
                                 { "apple numerator", "3" }, { "apple denominator", "4" }, { "apple beats", "6" },
                                 { "apple tag", "Drums;Dry; " }, { "apple key", "C" } });
        LoopInfo loop (env.engine, &reader, formats().getAiffFormat());

        EXPECT_EQ (loop.getRootNote(), 62);
        EXPECT_EQ (loop.getNumerator(), 3);
        EXPECT_EQ (loop.getDenominator(), 4);
        EXPECT_EQ (loop.getNumBeats(), 6.0);
        EXPECT_DOUBLE_EQ (loop.getBpm(), 90.0);
        ASSERT_EQ (loop.getNumTags(), 3);
        EXPECT_EQ (loop.getTag (0), "Drums");
        EXPECT_EQ (loop.getTag (1), "Dry");
        EXPECT_EQ (loop.getTag (2), "C");
    }

    {
        SCOPED_TRACE ("Windows Media texts");
        MetadataReader reader ({ { "time signature", "6/8" }, { "key signature", "F#m" }, { "beat count", "8" } });
        LoopInfo loop (env.engine, &reader, formats().getWindowsMediaFormat());

        EXPECT_EQ (loop.getNumerator(), 6);
        EXPECT_EQ (loop.getDenominator(), 8);
        EXPECT_EQ (loop.getRootNote(), 66);
        EXPECT_EQ (loop.getNumBeats(), 8.0);
        EXPECT_DOUBLE_EQ (loop.getBpm(), 120.0);
        ASSERT_EQ (loop.getNumTags(), 1);
        EXPECT_EQ (loop.getTag (0), "minor");
    }

    {
        SCOPED_TRACE ("REX values");
        MetadataReader reader ({ { "rex numerator", "4" }, { "rex denominator", "4" }, { "rex tempo", "120" },
                                 { "rex beat points", "0;11025;;22050" } });
        LoopInfo loop (env.engine, &reader, formats().getRexFormat());

        EXPECT_EQ (loop.getNumerator(), 4);
        EXPECT_EQ (loop.getDenominator(), 4);
        EXPECT_DOUBLE_EQ (loop.getNumBeats(), 8.0);
        ASSERT_EQ (loop.getNumLoopPoints(), 3);

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (loop.getLoopPoint (i), (LoopInfo::LoopPoint { 11025 * i, LoopInfo::fromFileOrManual }));
    }

    {
        SCOPED_TRACE ("ACID values of another format");
        MetadataReader reader ({ { "acid beats", "4" }, { "acid numerator", "4" }, { "acid denominator", "4" },
                                 { "acid root set", "1" }, { "acid root note", "57" }, { "acid one shot", "1" } });
        LoopInfo loop (env.engine, &reader, formats().getFlacFormat());

        EXPECT_EQ (loop.getNumBeats(), 4.0);
        EXPECT_EQ (loop.getRootNote(), 57);
        EXPECT_TRUE (loop.isOneShot());
        EXPECT_DOUBLE_EQ (loop.getBpm(), 60.0);
    }

    {
        SCOPED_TRACE ("no reader");
        LoopInfo loop (env.engine, nullptr, formats().getWavFormat());
        EXPECT_EQ (loop.state.getNumProperties(), 0);
    }
}

TEST_F (LoopInfoTests, PrefersTheStoredXmlCopyInWavFiles)
{
    juce::ValueTree stored (IDs::LOOPINFO);
    stored.setProperty (IDs::numBeats, 16.0, nullptr);
    stored.setProperty (IDs::rootNote, 64, nullptr);
    const auto xml = stored.toXmlString();

    MetadataReader withCopy ({ { "quellmark loop info", xml.toRawUTF8() }, { "acid beats", "4" } });
    LoopInfo fromCopy (env.engine, &withCopy, formats().getWavFormat());
    EXPECT_EQ (fromCopy.getNumBeats(), 16.0);
    EXPECT_EQ (fromCopy.getRootNote(), 64);
    EXPECT_EQ (fromCopy.getOutMarker(), -1);

    MetadataReader broken ({ { "quellmark loop info", "<LOOPINFO numBeats=" }, { "acid beats", "4" } });
    LoopInfo fromBroken (env.engine, &broken, formats().getWavFormat());
    EXPECT_EQ (fromBroken.getNumBeats(), 0.0);
    EXPECT_EQ (fromBroken.getRootNote(), -1);
}

TEST_F (LoopInfoTests, KeepsLoopPointsAndTags)
{
    LoopInfo loop (env.engine);
    loop.addLoopPoint (100, LoopInfo::fromFileOrManual);
    loop.addLoopPoint (200, LoopInfo::automatic);
    loop.changeLoopPoint (0, 150, LoopInfo::automatic);

    ASSERT_EQ (loop.getNumLoopPoints(), 2);
    EXPECT_EQ (loop.getLoopPoint (0), (LoopInfo::LoopPoint { 150, LoopInfo::automatic }));
    EXPECT_EQ (loop.getLoopPoint (5), LoopInfo::LoopPoint());

    loop.deleteLoopPoint (0);
    loop.deleteLoopPoint (0);
    EXPECT_EQ (loop.getNumLoopPoints(), 0);
    EXPECT_FALSE (loop.state.getChildWithName (IDs::LOOPPOINTS).isValid());

    loop.addTags ({ "Bass", "Warm" });
    EXPECT_EQ (loop.getNumTags(), 2);
    EXPECT_EQ (loop.getTag (1), "Warm");
}

TEST_F (LoopInfoTests, CopiesNeverChangeEachOther)
{
    LoopInfo original (env.engine);
    original.setDoubleProperty (IDs::numBeats, 4.0);

    LoopInfo copy (original);
    copy.setDoubleProperty (IDs::numBeats, 8.0);
    copy.addTag ("copy");
    EXPECT_EQ (original.getNumBeats(), 4.0);
    EXPECT_EQ (original.getNumTags(), 0);

    // A shared handle of the tree is left alone too.
    juce::ValueTree sharedHandle = original.state;
    original.setDoubleProperty (IDs::numBeats, 2.0);
    EXPECT_EQ ((double) sharedHandle[IDs::numBeats], 4.0);

    LoopInfo assigned (env.engine);
    assigned = copy;
    EXPECT_EQ (assigned.getNumBeats(), 8.0);
    assigned.setDoubleProperty (IDs::numBeats, 1.0);
    EXPECT_EQ (copy.getNumBeats(), 8.0);
}

TEST_F (LoopInfoTests, ClipChangesReplaceTheNodeAndUndoRestoresIt)
{
    juce::UndoManager undo;
    juce::ValueTree clip ("AUDIOCLIP");
    clip.appendChild (juce::ValueTree (IDs::LOOPINFO), nullptr);
    auto before = clip.getChild (0);

    LoopInfo loop (env.engine, before, &undo);
    EXPECT_EQ ((double) before[IDs::numBeats], 0.0);

    undo.beginNewTransaction();
    loop.setDoubleProperty (IDs::numBeats, 8.0);

    EXPECT_EQ (clip.getNumChildren(), 1);
    EXPECT_NE (clip.getChild (0), before);
    EXPECT_EQ (clip.getChild (0), loop.state);
    EXPECT_EQ ((double) clip.getChild (0)[IDs::numBeats], 8.0);
    EXPECT_EQ ((double) before[IDs::numBeats], 0.0);

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (clip.getNumChildren(), 1);
    EXPECT_EQ (clip.getChild (0), before);
    EXPECT_EQ ((double) clip.getChild (0)[IDs::numBeats], 0.0);
}

TEST_F (LoopInfoTests, SettersAndLoopPointsLeaveAMissingStateAlone)
{
    LoopInfo loop (env.engine, juce::ValueTree(), nullptr);

    loop.setIntProperty (IDs::numerator, 3);
    loop.setDoubleProperty (IDs::bpm, 120.0);
    loop.setInt64Property (IDs::inMarker, 10);
    loop.setOneShot (true);
    loop.addLoopPoint (100, LoopInfo::automatic);

    EXPECT_FALSE (loop.state.isValid());
    EXPECT_EQ (loop.getNumLoopPoints(), 0);
}

TEST_F (LoopInfoTests, LoopPointStatesKeepSixtyFourBitPositions)
{
    const auto point = LoopInfo::createLoopPointState (44100, LoopInfo::automatic);
    EXPECT_TRUE (point.hasType (IDs::LOOPPOINT));
    EXPECT_FALSE (point.getParent().isValid());
    EXPECT_TRUE (point[IDs::value].isInt64());
    EXPECT_EQ ((juce::int64) point[IDs::value], 44100);
    EXPECT_EQ ((int) point[IDs::type], 1);

    const juce::int64 beyondInt = (juce::int64) 3 << 32;
    LoopInfo loop (env.engine);
    loop.addLoopPoint (beyondInt, LoopInfo::fromFileOrManual);
    loop.setInt64Property (IDs::outMarker, beyondInt);
    EXPECT_EQ (loop.getLoopPoint (0).position, beyondInt);
    EXPECT_EQ (loop.getOutMarker(), beyondInt);
}
