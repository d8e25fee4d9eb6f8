#include "engine/model/clips/AudioSegmentList.h"
#include "engine/model/clips/WarpTimeManager.h"
#include "engine/model/clips/WarpTimeManagerRegistry.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::TestEdit;

namespace
{
    constexpr double rate = 8000.0;

    /** A mono file of the given length, silent but for full-scale clicks at the given times. */
    juce::File writeClicks (double seconds, juce::Array<double> clickTimes = {})
    {
        auto file = quellmark::testing::createTemporaryFolder ("warp").getChildFile ("source.wav");
        auto stream = file.createOutputStream();
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.release(), rate, 1, 16, {}, 0));

        juce::AudioBuffer<float> buffer (1, (int) (seconds * rate));
        buffer.clear();

        for (auto t : clickTimes)
            for (int i = 0; i < 40; ++i)
                buffer.setSample (0, (int) (t * rate) + i, 0.9f);

        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    WaveAudioClip* addWaveClip (TestEdit& fixture, const juce::File& source, double start, double end, double offset = 0.0)
    {
        juce::ValueTree v (IDs::AUDIOCLIP);
        v.setProperty (IDs::source, source.getFullPathName(), nullptr);
        return dynamic_cast<WaveAudioClip*> (insertClipWithState (*fixture.owner, v, "Warped", TrackItem::Type::wave,
                                                                  { { timeFromSeconds (start), timeFromSeconds (end) },
                                                                    durationFromSeconds (offset) },
                                                                  DeleteExistingClips::no));
    }

    /** A clip effect's manager over a detached tree, with markers at the given
        (source, warp) pairs in place of the defaults. */
    WarpTimeManager::Ptr makeManager (TestEdit& fixture, const juce::File& source,
                                      std::initializer_list<std::pair<double, double>> markers)
    {
        juce::ValueTree parent ("EFFECT");
        WarpTimeManager::Ptr m = new WarpTimeManager (*fixture.edit, AudioFile (fixture.engine, source), parent);
        m->state.getChildWithName (IDs::WARPMARKERS).removeAllChildren (nullptr);

        for (auto [s, w] : markers)
            m->insertMarker (WarpMarker (timeFromSeconds (s), timeFromSeconds (w)));

        return m;
    }

    double warpOf (const WarpTimeManager& m, int i)   { return toSeconds (m.getMarkers()[i]->warpTime.get()); }
}

TEST (WarpTimeManager, ANewClipManagerPinsTheSourceEndsAndIsSavedInTheClip)
{
    TestEdit fixture;
    auto* clip = addWaveClip (fixture, writeClicks (10.0), 0.0, 10.0);
    ASSERT_NE (clip, nullptr);

    auto manager = clip->getWarpTimeManager();
    ASSERT_NE (manager, nullptr);
    EXPECT_EQ (clip->getWarpTimeManager(), manager);
    EXPECT_TRUE (fixture.engine.getWarpTimeManagerRegistry().getManagers().contains (manager.get()));

    ASSERT_EQ (manager->getNumMarkers(), 2);
    EXPECT_DOUBLE_EQ (toSeconds (manager->getMarkers()[0]->sourceTime.get()), 0.0);
    EXPECT_DOUBLE_EQ (warpOf (*manager, 0), 0.0);
    EXPECT_DOUBLE_EQ (toSeconds (manager->getMarkers()[1]->sourceTime.get()), 10.0);
    EXPECT_DOUBLE_EQ (warpOf (*manager, 1), 10.0);
    EXPECT_DOUBLE_EQ (toSeconds (manager->getWarpEndMarkerTime()), 10.0);

    auto warpTree = clip->state.getChildWithName (IDs::WARPTIME);
    EXPECT_DOUBLE_EQ ((double) warpTree[IDs::warpEndMarkerTime], 10.0);
    EXPECT_EQ (warpTree.getChildWithName (IDs::WARPMARKERS).getNumChildren(), 2);

    // Moves change the hash, are undoable, and a reset brings the defaults back.
    const auto hash = manager->getHash();
    fixture.edit->getUndoManager().beginNewTransaction();
    manager->moveMarker (1, timeFromSeconds (12.0));
    EXPECT_NE (manager->getHash(), hash);
    fixture.edit->getUndoManager().undo();
    EXPECT_DOUBLE_EQ (warpOf (*manager, 1), 10.0);
    EXPECT_EQ (manager->getHash(), hash);

    manager->setWarpEndMarkerTime (TimePosition());
    EXPECT_DOUBLE_EQ (toSeconds (manager->getWarpEndMarkerTime()), 10.0);

    manager->insertMarker (WarpMarker (timeFromSeconds (3.0), timeFromSeconds (4.0)));
    manager->removeAllMarkers();
    EXPECT_EQ (manager->getNumMarkers(), 2);
    EXPECT_EQ (manager->getHash(), hash);
}

TEST (WarpTimeManager, MovesKeepTheStretchBetweenNeighboursWithinLimits)
{
    struct Case { double requested, expected; };
    const Case cases[] = { { 0.1, 0.50005 }, { 200.0, 10.0 - 5.0 * 0.10001 }, { 7.0, 7.0 } };

    TestEdit fixture;
    const auto source = writeClicks (12.0);

    for (auto c : cases)
    {
        auto m = makeManager (fixture, source, { { 0.0, 0.0 }, { 5.0, 5.0 }, { 10.0, 10.0 } });
        EXPECT_NEAR (toSeconds (m->moveMarker (1, timeFromSeconds (c.requested))), c.expected, 1.0e-9) << c.requested;
        EXPECT_NEAR (warpOf (*m, 1), c.expected, 1.0e-9);
        EXPECT_DOUBLE_EQ (toSeconds (m->getMarkers()[1]->sourceTime.get()), 5.0);
    }

    // Out of range: nothing moves.
    auto m = makeManager (fixture, source, { { 0.0, 0.0 }, { 5.0, 5.0 } });
    EXPECT_DOUBLE_EQ (toSeconds (m->moveMarker (7, timeFromSeconds (3.0))), 3.0);
    EXPECT_DOUBLE_EQ (warpOf (*m, 1), 5.0);
}

TEST (WarpTimeManager, InsertedMarkersStaySortedAndEqualTimesGoFirst)
{
    TestEdit fixture;
    auto m = makeManager (fixture, writeClicks (12.0), { { 0.0, 0.0 }, { 5.0, 5.0 }, { 10.0, 10.0 } });

    EXPECT_EQ (m->insertMarker (WarpMarker (timeFromSeconds (4.0), timeFromSeconds (5.0))), 1);
    EXPECT_DOUBLE_EQ (toSeconds (m->getMarkers()[1]->sourceTime.get()), 4.0);
    EXPECT_EQ (m->insertMarker (WarpMarker (timeFromSeconds (11.0), timeFromSeconds (11.0))), 4);
}

TEST (WarpTimeManager, ConvertsBetweenSourceAndWarpTime)
{
    TestEdit fixture;
    // The source is 12 s long: beyond the last marker the line runs on to (12, 12).
    auto m = makeManager (fixture, writeClicks (12.0), { { 2.0, 4.0 }, { 6.0, 6.0 }, { 8.0, 10.0 } });

    struct Case { double warp, source; };
    const Case cases[] = { { 2.0, 1.0 }, { 5.0, 4.0 }, { 8.0, 7.0 }, { 11.0, 10.0 } };

    for (auto c : cases)
    {
        EXPECT_NEAR (toSeconds (m->warpTimeToSourceTime (timeFromSeconds (c.warp))), c.source, 1.0e-9) << c.warp;

        if (c.warp <= 10.0 && c.warp >= 4.0)
        {
            EXPECT_NEAR (toSeconds (m->sourceTimeToWarpTime (timeFromSeconds (c.source))), c.warp, 1.0e-9) << c.source;
        }
    }

    auto regions = makeManager (fixture, writeClicks (12.0), { { 0.0, 0.0 }, { 4.0, 4.0 }, { 10.0, 10.0 } })
                       ->getWarpTimeRegions (TimeRange (TimePosition(), timeFromSeconds (12.0)));
    ASSERT_EQ (regions.size(), 2);
    EXPECT_EQ (regions[0], TimeRange (TimePosition(), timeFromSeconds (4.0)));
    EXPECT_EQ (regions[1], TimeRange (timeFromSeconds (4.0), timeFromSeconds (10.0)));
}

TEST (WarpTimeManager, FindsTransientsOnceTheEditHasLoaded)
{
    TestEdit fixture;
    // The click at 2.03 s falls inside the 50 ms hold-off of the one before it.
    auto source = writeClicks (4.0, { 0.5, 1.5, 2.0, 2.03, 3.0 });
    auto* clip = addWaveClip (fixture, source, 0.0, 4.0);
    ASSERT_NE (clip, nullptr);

    auto manager = clip->getWarpTimeManager();
    auto second = makeManager (fixture, source, { { 0.0, 0.0 } });
    second->editFinishedLoading();

    quellmark::testing::runDispatchLoopUntil ([&] { return manager->areTransientsFound() && second->areTransientsFound(); });
    ASSERT_TRUE (manager->areTransientsFound());

    const auto times = manager->getTransientTimes();
    const double expected[] = { 0.5, 1.5, 2.0, 3.0 };
    ASSERT_EQ (times.size(), 4);

    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (times[i], expected[i], 0.002) << i;

    EXPECT_EQ (second->getTransientTimes(), times);
}

//==============================================================================
TEST (AudioSegmentList, AWarpedClipPlaysEachMarkerRegionAtItsOwnSpeed)
{
    TestEdit fixture;
    auto* clip = addWaveClip (fixture, writeClicks (4.0), 0.0, 4.0);
    ASSERT_NE (clip, nullptr);

    auto manager = clip->getWarpTimeManager();
    manager->state.getChildWithName (IDs::WARPMARKERS).removeAllChildren (nullptr);
    manager->insertMarker (WarpMarker (TimePosition(), TimePosition()));
    manager->insertMarker (WarpMarker (timeFromSeconds (2.0), timeFromSeconds (4.0)));
    manager->setWarpEndMarkerTime (timeFromSeconds (4.0));

    const auto info = clip->getSourceFileInfo();
    auto list = AudioSegmentList::create (*clip, *manager, info, info.loopInfo);

    ASSERT_EQ (list->getSegments().size(), 1);
    const auto& seg = list->getSegments().getReference (0);
    EXPECT_DOUBLE_EQ (seg.start, 0.0);
    EXPECT_DOUBLE_EQ (seg.length, 4.0);
    EXPECT_EQ (seg.startSample, 0);
    EXPECT_EQ (seg.lengthSample, (juce::int64) (2.0 * rate));
    EXPECT_FLOAT_EQ (seg.stretchRatio, 0.5f);
    EXPECT_TRUE (seg.followedBySilence);
    EXPECT_DOUBLE_EQ (list->getCrossfadeLength(), 0.01);
}

TEST (AudioSegmentList, APlainClipIsOneSegmentFromItsOffset)
{
    TestEdit fixture;
    auto* clip = addWaveClip (fixture, writeClicks (6.0), 1.0, 3.0, 0.5);
    ASSERT_NE (clip, nullptr);

    AudioSegmentList list (*clip, false, false);
    ASSERT_EQ (list.getSegments().size(), 1);
    const auto& seg = list.getSegments().getReference (0);
    EXPECT_DOUBLE_EQ (seg.start, 1.0);
    EXPECT_DOUBLE_EQ (seg.length, 2.0);
    EXPECT_EQ (seg.startSample, (juce::int64) (0.5 * rate));
    EXPECT_EQ (seg.lengthSample, (juce::int64) (2.0 * rate));
    EXPECT_FLOAT_EQ (seg.stretchRatio, 1.0f);
    EXPECT_TRUE (seg.followedBySilence);
    EXPECT_FALSE (seg.fadeIn || seg.fadeOut);

    AudioSegmentList relative (*clip, true, true);
    EXPECT_DOUBLE_EQ (relative.getStart(), 0.0);
    EXPECT_DOUBLE_EQ (relative.getEnd(), 2.0);

    // A clip whose source is gone has nothing to play.
    clip->state.setProperty (IDs::source, "/no/such/file.wav", nullptr);
    clip->sourceMediaChanged();
    EXPECT_TRUE (AudioSegmentList (*clip, false, false).getSegments().isEmpty());
}
