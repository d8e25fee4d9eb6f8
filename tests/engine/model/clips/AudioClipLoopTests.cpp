#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/clips/AudioSegmentList.h"
#include "engine/model/edit/TempoSequence.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::TestEdit;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    // A mono 16-bit wave; fill gives the sample at each index.
    juce::File writeWave (double seconds, double sampleRate, std::function<float (int)> fill = {})
    {
        auto file = quellmark::testing::createTemporaryFolder ("audio-clip-loop").getChildFile ("source.wav");
        auto stream = file.createOutputStream();
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.release(), sampleRate, 1, 16, {}, 0));

        juce::AudioBuffer<float> buffer (1, juce::roundToInt (seconds * sampleRate));
        buffer.clear();

        if (fill)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (0, i, fill (i));

        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    WaveAudioClip* addClip (TestEdit& fixture, const juce::File& source, double start, double end, double offset = 0.0)
    {
        juce::ValueTree v (IDs::AUDIOCLIP);

        if (source != juce::File())
            v.setProperty (IDs::source, source.getFullPathName(), nullptr);

        return dynamic_cast<WaveAudioClip*> (insertClipWithState (*fixture.owner, v, "Loop", TrackItem::Type::wave,
                                                                  { { TimePosition::fromUnits (start), TimePosition::fromUnits (end) },
                                                                    TimeDuration::fromUnits (offset) },
                                                                  DeleteExistingClips::no));
    }

    TimeRange secondsRange (double start, double end)
    {
        return { TimePosition::fromUnits (start), TimePosition::fromUnits (end) };
    }

    double loopStartSeconds (const AudioClipBase& c)    { return c.state[IDs::loopStart]; }
    double loopLengthSeconds (const AudioClipBase& c)   { return c.state[IDs::loopLength]; }
    double loopStartBeats (const AudioClipBase& c)      { return c.state[IDs::loopStartBeats]; }
    double loopLengthBeats (const AudioClipBase& c)     { return c.state[IDs::loopLengthBeats]; }
}

TEST (AudioClipLoop, TimeLoopsStayWithinTheSourceAsPlayed)
{
    struct Case { double speed, start, end, expectedStart, expectedLength; };

    const Case cases[] =
    {
        { 1.0,  -1.0, 2000.0,  0.0, 500.0 },    // start clamped to 0, length to 50 sources
        { 1.0,   2.0,    6.0,  2.0,   4.0 },
        { 1.0,  15.0,   18.0, 10.0,   3.0 },    // a start past the end sits at the end
        { 2.0,   1.0,  400.0,  1.0, 250.0 },    // at double speed the source plays 5 s
    };

    for (auto& c : cases)
    {
        TestEdit fixture;
        auto* clip = addClip (fixture, writeWave (10.0, 8000.0), 0.0, 10.0);
        ASSERT_NE (clip, nullptr);
        clip->setSpeedRatio (c.speed);

        clip->setLoopRange (secondsRange (c.start, c.end));

        EXPECT_NEAR (loopStartSeconds (*clip), c.expectedStart, 1.0e-9) << c.start << " " << c.end;
        EXPECT_NEAR (loopLengthSeconds (*clip), c.expectedLength, 1.0e-9) << c.start << " " << c.end;
        EXPECT_TRUE (clip->isLooping());
        EXPECT_FALSE (clip->getAutoTempo());
        EXPECT_NEAR (clip->getLoopRange().getStart().inUnits(), c.expectedStart, 1.0e-9);
    }
}

TEST (AudioClipLoop, BeatLoopsStayWithinTheLoopInfosBeatsAndFollowTheTempo)
{
    struct Case { double speed, start, length, expectedStart, expectedLength; };

    const Case cases[] =
    {
        { 1.0,  0.0, 40.0, 0.0, 16.0 },     // at most twice the 8 beats of the source
        { 1.0, -2.0,  4.0, 0.0,  4.0 },
        { 1.0, 10.0,  2.0, 8.0,  2.0 },
        { 1.5,  2.0,  4.0, 2.0,  4.0 },     // a beat loop plays at speed 1
    };

    for (auto& c : cases)
    {
        TestEdit fixture;
        auto* clip = addClip (fixture, writeWave (10.0, 8000.0), 0.0, 10.0);
        ASSERT_NE (clip, nullptr);
        clip->loopInfo.setDoubleProperty (IDs::numBeats, 8.0);
        clip->setSpeedRatio (c.speed);

        clip->setLoopRangeBeats ({ BeatPosition::fromUnits (c.start), BeatDuration::fromUnits (c.length) });

        EXPECT_DOUBLE_EQ (loopStartBeats (*clip), c.expectedStart) << c.start;
        EXPECT_DOUBLE_EQ (loopLengthBeats (*clip), c.expectedLength) << c.start;
        EXPECT_TRUE (clip->getAutoTempo());
        EXPECT_TRUE (clip->beatBasedLooping());
        EXPECT_DOUBLE_EQ (clip->getSpeedRatio(), 1.0);

        // At 120 bpm two beats take a second.
        EXPECT_NEAR (clip->getLoopStart().inUnits(), c.expectedStart / 2.0, 1.0e-9);
        EXPECT_NEAR (clip->getLoopLength().inUnits(), c.expectedLength / 2.0, 1.0e-9);
    }
}

TEST (AudioClipLoop, AutoTempoLengthsFollowTheEditsTempo)
{
    TestEdit fixture;
    auto* clip = addClip (fixture, writeWave (4.0, 8000.0), 0.0, 2.0);
    ASSERT_NE (clip, nullptr);
    clip->loopInfo.setDoubleProperty (IDs::numBeats, 8.0);
    clip->state.setProperty (IDs::autoTempo, true, nullptr);

    // Eight beats of source at 120 bpm fill 4 s.
    EXPECT_NEAR (clip->getMaximumLength().inUnits(), 4.0, 1.0e-9);

    clip->setLoopRangeBeats ({ BeatPosition::fromUnits (2.0), BeatDuration::fromUnits (4.0) });
    EXPECT_NEAR (clip->getLoopRange().getLength().inUnits(), 2.0, 1.0e-9);

    auto& tempo = fixture.edit->getTempoSequence();
    tempo.getTempo (0)->set (BeatPosition(), 60.0, 0.0f, false);
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return tempo.getBpmAt (TimePosition()) == 60.0; }));

    // The loop keeps its beats, so at half the tempo it lasts twice as long.
    EXPECT_DOUBLE_EQ (loopLengthBeats (*clip), 4.0);
    EXPECT_NEAR (clip->getLoopRange().getStart().inUnits(), 2.0, 1.0e-9);
    EXPECT_NEAR (clip->getLoopRange().getLength().inUnits(), 4.0, 1.0e-9);

    clip->disableLooping();
    EXPECT_FALSE (clip->isLooping());
    EXPECT_NEAR (clip->getMaximumLength().inUnits(), 8.0, 1.0e-9);
}

TEST (AudioClipLoop, SwitchingAutoTempoCarriesTheLoopBetweenSecondsAndBeats)
{
    TestEdit fixture;
    auto* clip = addClip (fixture, writeWave (10.0, 8000.0), 0.0, 10.0);
    ASSERT_NE (clip, nullptr);
    clip->setLoopRange (secondsRange (2.0, 6.0));

    clip->state.setProperty (IDs::autoTempo, true, &fixture.edit->getUndoManager());
    EXPECT_DOUBLE_EQ (loopStartBeats (*clip), 4.0);
    EXPECT_DOUBLE_EQ (loopLengthBeats (*clip), 8.0);
    EXPECT_DOUBLE_EQ (loopStartSeconds (*clip), 0.0);
    EXPECT_DOUBLE_EQ (loopLengthSeconds (*clip), 0.0);
    EXPECT_TRUE (clip->beatBasedLooping());

    clip->state.setProperty (IDs::autoTempo, false, &fixture.edit->getUndoManager());
    EXPECT_DOUBLE_EQ (loopStartSeconds (*clip), 2.0);
    EXPECT_DOUBLE_EQ (loopLengthSeconds (*clip), 4.0);
    EXPECT_DOUBLE_EQ (loopStartBeats (*clip), 0.0);
    EXPECT_DOUBLE_EQ (loopLengthBeats (*clip), 0.0);
}

TEST (AudioClipLoop, SpeedStaysWithinLimitsAndTheLoopKeepsItsPlaceInTheSource)
{
    TestEdit fixture;
    auto* clip = addClip (fixture, writeWave (10.0, 8000.0), 0.0, 10.0);
    ASSERT_NE (clip, nullptr);
    clip->setLoopRange (secondsRange (1.0, 2.0));

    clip->setSpeedRatio (0.001);
    EXPECT_DOUBLE_EQ (clip->getSpeedRatio(), 0.01);
    EXPECT_NEAR (loopStartSeconds (*clip), 100.0, 1.0e-6);
    EXPECT_NEAR (loopLengthSeconds (*clip), 100.0, 1.0e-6);

    clip->setSpeedRatio (50.0);
    EXPECT_DOUBLE_EQ (clip->getSpeedRatio(), 20.0);
    EXPECT_NEAR (loopStartSeconds (*clip), 0.05, 1.0e-9);
    EXPECT_NEAR (loopLengthSeconds (*clip), 0.05, 1.0e-9);

    // A clip that follows the tempo plays at the edit's speed.
    clip->state.setProperty (IDs::autoTempo, true, nullptr);
    clip->setSpeedRatio (2.0);
    EXPECT_DOUBLE_EQ (clip->getSpeedRatio(), 20.0);
}

TEST (AudioClipLoop, RepeatingAndRemovingALoop)
{
    TestEdit fixture;
    auto* clip = addClip (fixture, writeWave (10.0, 8000.0), 3.0, 5.0, 1.0);
    ASSERT_NE (clip, nullptr);

    clip->setNumberOfLoops (4);
    EXPECT_NEAR (loopStartSeconds (*clip), 1.0, 1.0e-9);
    EXPECT_NEAR (loopLengthSeconds (*clip), 2.0, 1.0e-9);
    EXPECT_NEAR (clip->getPosition().getStart().inUnits(), 3.0, 1.0e-9);
    EXPECT_NEAR (clip->getPosition().getLength().inUnits(), 8.0, 1.0e-9);
    EXPECT_NEAR (clip->getPosition().getOffset().inUnits(), 0.0, 1.0e-9);
    EXPECT_EQ (clip->getMaximumLength(), maximumEditLength);

    // One pass of the loop becomes the content again.
    clip->disableLooping();
    EXPECT_FALSE (clip->isLooping());
    EXPECT_NEAR (clip->getPosition().getStart().inUnits(), 3.0, 1.0e-9);
    EXPECT_NEAR (clip->getPosition().getLength().inUnits(), 2.0, 1.0e-9);
    EXPECT_NEAR (clip->getPosition().getOffset().inUnits(), 1.0, 1.0e-9);

    // Removing a loop that isn't there keeps the clip as it is.
    clip->disableLooping();
    EXPECT_NEAR (clip->getPosition().getLength().inUnits(), 2.0, 1.0e-9);
}

TEST (AudioClipLoop, AClipLeftToMelodyneIsNotRepeated)
{
    TestEdit fixture;
    auto* clip = addClip (fixture, writeWave (10.0, 8000.0), 3.0, 5.0);
    ASSERT_NE (clip, nullptr);
    clip->state.setProperty (IDs::elastiqueMode, 5, nullptr);

    clip->setNumberOfLoops (4);
    EXPECT_FALSE (clip->canLoop());
    EXPECT_NEAR (clip->getPosition().getLength().inUnits(), 0.0, 1.0e-9);
}

TEST (AudioClipLoop, LongestAllowedLength)
{
    TestEdit fixture;
    auto* noSource = addClip (fixture, {}, 0.0, 2.0);
    ASSERT_NE (noSource, nullptr);
    EXPECT_NEAR (noSource->getMaximumLength().inUnits(), 100000.0, 1.0e-9);

    auto* clip = addClip (fixture, writeWave (10.0, 8000.0), 20.0, 22.0);
    ASSERT_NE (clip, nullptr);
    clip->setSpeedRatio (2.0);
    EXPECT_NEAR (clip->getMaximumLength().inUnits(), 5.0, 1.0e-9);

    clip->setLoopRange (secondsRange (0.0, 1.0));
    EXPECT_EQ (clip->getMaximumLength(), maximumEditLength);
}

TEST (AudioClipLoop, MirroringFlipsTheLoopMarkersAndPoints)
{
    TestEdit fixture;
    auto* clip = addClip (fixture, writeWave (50000.0 / 8000.0, 8000.0), 0.0, 2.0);
    ASSERT_NE (clip, nullptr);
    clip->loopInfo.setInt64Property (IDs::inMarker, 1000);
    clip->loopInfo.setInt64Property (IDs::outMarker, -1);
    clip->loopInfo.addLoopPoint (2000, LoopInfo::fromFileOrManual);
    clip->loopInfo.addLoopPoint (30000, LoopInfo::automatic);

    clip->mirrorLoopSettings();

    EXPECT_EQ (clip->loopInfo.getInMarker(), 0);
    EXPECT_EQ (clip->loopInfo.getOutMarker(), 49000);
    ASSERT_EQ (clip->loopInfo.getNumLoopPoints(), 2);
    EXPECT_EQ (clip->loopInfo.getLoopPoint (0), (LoopInfo::LoopPoint { 48000, LoopInfo::fromFileOrManual }));
    EXPECT_EQ (clip->loopInfo.getLoopPoint (1), (LoopInfo::LoopPoint { 20000, LoopInfo::automatic }));

    // Without a loop the clip plays the mirrored part of the source: 6.25 - 2 - 0.
    EXPECT_NEAR (clip->getPosition().getOffset().inUnits(), 4.25, 1.0e-9);
}

TEST (AudioClipLoop, BeatDetectionFindsTheClicksOfAClickTrack)
{
    constexpr int block = 1024;     // the block length at 44.1 kHz

    struct Case { const char* what; double seconds; int blocksPerClick; int clickBlocks; int expectedPoints; };

    const Case cases[] =
    {
        { "one-block clicks",        3.0,          20, 1, 7 },     // blocks 0, 20 .. 120
        { "two-block clicks",        3.0,          20, 2, 7 },     // a click over two blocks counts once
        { "exactly one second",      1.0,          20, 1, 0 },     // too short to judge
    };

    for (auto& c : cases)
    {
        TestEdit fixture;
        const auto source = writeWave (c.seconds, 44100.0, [&c] (int i)
        {
            return (i / block) % c.blocksPerClick < c.clickBlocks ? 0.5f : 0.0f;
        });

        auto* clip = addClip (fixture, source, 0.0, c.seconds);
        ASSERT_NE (clip, nullptr);
        clip->loopInfo.addLoopPoint (777, LoopInfo::fromFileOrManual);
        clip->loopInfo.addLoopPoint (555, LoopInfo::automatic);

        clip->setBeatDetection (true);
        EXPECT_TRUE (clip->getAutoDetectBeats());

        juce::Array<juce::int64> found;

        for (int i = 0; i < clip->loopInfo.getNumLoopPoints(); ++i)
            if (clip->loopInfo.getLoopPoint (i).type == LoopInfo::automatic)
                found.add (clip->loopInfo.getLoopPoint (i).position);

        ASSERT_EQ (found.size(), c.expectedPoints) << c.what;

        for (int i = 0; i < found.size(); ++i)
            EXPECT_EQ (found[i], (juce::int64) i * c.blocksPerClick * block) << c.what;

        // Switching detection off keeps only the points set by hand.
        clip->setBeatDetection (false);
        ASSERT_EQ (clip->loopInfo.getNumLoopPoints(), 1) << c.what;
        EXPECT_EQ (clip->loopInfo.getLoopPoint (0).position, 777);
    }
}

TEST (AudioClipLoop, BeatDetectionOfAnUnreadableSourceKeepsTheManualPoints)
{
    TestEdit fixture;
    auto* clip = addClip (fixture, {}, 0.0, 2.0);
    ASSERT_NE (clip, nullptr);
    clip->loopInfo.addLoopPoint (10, LoopInfo::fromFileOrManual);
    clip->loopInfo.addLoopPoint (20, LoopInfo::automatic);

    clip->setBeatDetectionSensitivity (0.9f);

    EXPECT_FLOAT_EQ (clip->getBeatSensitivity(), 0.9f);
    ASSERT_EQ (clip->loopInfo.getNumLoopPoints(), 1);
    EXPECT_EQ (clip->loopInfo.getLoopPoint (0).position, 10);
}

TEST (AudioClipLoop, ALoopingClipPlaysOneSegmentPerPass)
{
    TestEdit fixture;
    auto* clip = addClip (fixture, writeWave (10.0, 8000.0), 3.0, 5.0, 1.0);
    ASSERT_NE (clip, nullptr);
    clip->setNumberOfLoops (4);

    AudioSegmentList list (*clip, false, false);
    const auto& segments = list.getSegments();
    ASSERT_EQ (segments.size(), 4);

    for (int i = 0; i < segments.size(); ++i)
    {
        EXPECT_NEAR (segments[i].start, 3.0 + 2.0 * i, 1.0e-9) << i;
        EXPECT_NEAR (segments[i].length, 2.0, 1.0e-9) << i;
        EXPECT_EQ (segments[i].startSample, 8000) << i;     // the loop starts 1 s into the source
        EXPECT_EQ (segments[i].lengthSample, 16000) << i;
    }
}
