#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/clips/AudioSegmentList.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/AudioTrack.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::TestEdit;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    // A silent mono 16-bit wave at 8 kHz.
    juce::File writeWave (const juce::String& name, double seconds)
    {
        auto file = quellmark::testing::createTemporaryFolder ("segment-cache").getChildFile (name);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(),
                                                                                 8000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, juce::roundToInt (seconds * 8000.0));
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    // Every field of every segment, so that two lists compare as texts.
    juce::String describe (const AudioSegmentList& list)
    {
        juce::String text;

        for (auto& s : list.getSegments())
            text << s.start << " " << s.length << " " << s.startSample << " " << s.lengthSample << " "
                 << s.stretchRatio << " " << s.transpose << " " << (int) s.fadeIn << (int) s.fadeOut
                 << (int) s.followedBySilence << "\n";

        return text;
    }

    // A 4 s clip of a 10 s source, on the edit's audio track or on a plain clip owner.
    WaveAudioClip* addClip (TestEdit& fixture, bool onTrack)
    {
        juce::ValueTree v (IDs::AUDIOCLIP);
        v.setProperty (IDs::source, writeWave ("source.wav", 10.0).getFullPathName(), nullptr);
        ClipOwner* owner = fixture.owner.get();

        if (onTrack)
        {
            fixture.edit->ensureNumberOfAudioTracks (1);
            owner = getFirstAudioTrack (*fixture.edit);
        }

        return dynamic_cast<WaveAudioClip*> (insertClipWithState (*owner, v, "Clip", TrackItem::Type::wave,
                                                                  { { TimePosition(), TimePosition::fromUnits (4.0) },
                                                                    TimeDuration() },
                                                                  DeleteExistingClips::no));
    }

    void followTempo (WaveAudioClip& clip)
    {
        // Twenty beats in ten seconds: the source's own tempo is the edit's 120 bpm.
        clip.loopInfo.setDoubleProperty (IDs::numBeats, 20.0);
        clip.state.setProperty (IDs::autoTempo, true, nullptr);
    }
}

TEST (AudioClipSegmentCache, IsReusedWhileNothingChanges)
{
    TestEdit fixture;
    auto* clip = addClip (fixture, true);
    ASSERT_NE (clip, nullptr);
    clip->state.setProperty (IDs::pitchChange, 2.0f, nullptr);

    const auto* list = &clip->getCachedSegmentList();
    ASSERT_EQ (list->getSegments().size(), 1);
    EXPECT_EQ (describe (*list), describe (AudioSegmentList (*clip, false, false)));

    // The proxy hash walks the segments of a pitched clip through the same list.
    const auto hash = clip->computeProxyHash();
    EXPECT_EQ (&clip->getCachedSegmentList(), list);
    EXPECT_EQ (clip->computeProxyHash(), hash);
    EXPECT_EQ (&clip->getCachedSegmentList(), list);
}

TEST (AudioClipSegmentCache, IsRebuiltOnEachChangeItDependsOn)
{
    struct Case
    {
        const char* what;
        bool onTrack;
        std::function<void (TestEdit&, WaveAudioClip&)> setUp, change;
    };

    const auto noSetUp = [] (TestEdit&, WaveAudioClip&) {};

    const Case cases[] =
    {
        { "speed", true, noSetUp, [] (TestEdit&, WaveAudioClip& c) { c.setSpeedRatio (2.0); } },
        { "time loop", true, noSetUp, [] (TestEdit&, WaveAudioClip& c)
            { c.setLoopRange ({ TimePosition::fromUnits (1.0), TimePosition::fromUnits (2.0) }); } },
        { "position on a track", true, noSetUp, [] (TestEdit&, WaveAudioClip& c)
            { c.setPosition ({ { TimePosition::fromUnits (1.0), TimePosition::fromUnits (5.0) }, TimeDuration() }); } },
        { "position off a track", false, noSetUp, [] (TestEdit&, WaveAudioClip& c)
            { c.setPosition ({ { TimePosition::fromUnits (1.0), TimePosition::fromUnits (5.0) }, TimeDuration() }); } },
        { "offset", true, noSetUp, [] (TestEdit&, WaveAudioClip& c) { c.setOffset (TimeDuration::fromUnits (1.5)); } },
        { "pitch change", true, noSetUp, [] (TestEdit&, WaveAudioClip& c)
            { c.state.setProperty (IDs::pitchChange, 3.0f, nullptr); } },
        { "source file", true, noSetUp, [] (TestEdit&, WaveAudioClip& c)
            { c.state.setProperty (IDs::source, writeWave ("short.wav", 2.0).getFullPathName(), nullptr); } },
        { "edit tempo", true, [] (TestEdit&, WaveAudioClip& c) { followTempo (c); },
          [] (TestEdit& f, WaveAudioClip&)
            { f.edit->getTempoSequence().getTempo (0)->set (BeatPosition(), 60.0, 0.0f, false); } },
        { "beat loop", true, [] (TestEdit&, WaveAudioClip& c) { followTempo (c); },
          [] (TestEdit&, WaveAudioClip& c) { c.setLoopRangeBeats ({ BeatPosition(), BeatDuration::fromUnits (2.0) }); } },
        { "loop info", true, [] (TestEdit&, WaveAudioClip& c) { followTempo (c); },
          [] (TestEdit&, WaveAudioClip& c) { c.loopInfo.setDoubleProperty (IDs::numBeats, 10.0); } },
        { "edit key", true, [] (TestEdit&, WaveAudioClip& c)
            {
                c.loopInfo.setIntProperty (IDs::rootNote, 60);
                c.state.setProperty (IDs::autoPitch, true, nullptr);
            },
          [] (TestEdit& f, WaveAudioClip&) { f.edit->getPitchSequence().getPitchAt (TimePosition())->setPitch (62); } },
    };

    for (auto& c : cases)
    {
        TestEdit fixture;
        auto* clip = addClip (fixture, c.onTrack);
        ASSERT_NE (clip, nullptr) << c.what;
        c.setUp (fixture, *clip);
        runDispatchLoopUntil ([&] { return describe (clip->getCachedSegmentList())
                                             == describe (AudioSegmentList (*clip, false, false)); });
        const auto before = describe (clip->getCachedSegmentList());

        c.change (fixture, *clip);

        // Some changes reach the clip asynchronously, as the edit's tempo does.
        EXPECT_TRUE (runDispatchLoopUntil ([&] { return describe (clip->getCachedSegmentList())
                                                          == describe (AudioSegmentList (*clip, false, false)); }))
            << c.what;
        EXPECT_NE (describe (clip->getCachedSegmentList()), before) << c.what;
    }
}
