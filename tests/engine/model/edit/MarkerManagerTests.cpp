#include "engine/model/clips/MarkerClip.h"
#include "engine/model/edit/MarkerManager.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimeSigSetting.h"
#include "engine/utilities/PropertyStorage.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    TimePosition at (double s)      { return TimePosition::fromUnits (s); }
    TimeDuration secs (double s)    { return TimeDuration::fromUnits (s); }

    struct ChangeCounter  : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override    { ++count; }
        int count = 0;
    };
}

TEST (MarkerManagerTests, NumberingAndDuplicates)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto& markers = edit->getMarkerManager();

    for (int n : { 1, 2, 4 })
        ASSERT_NE (markers.createMarker (n, at (n * 10.0), secs (1.0), 0, nullptr), nullptr);

    EXPECT_EQ (markers.nextUniqueMarkerID (1), 3);
    EXPECT_EQ (markers.nextUniqueMarkerID (4), 5);
    EXPECT_EQ (markers.nextUniqueMarkerID (0), 0);
    EXPECT_EQ (markers.getMarkerByID (4)->getPosition().getStart(), at (40.0));

    // A pasted marker that repeats number 2: renumber the other, or itself.
    auto* pasted = markers.createMarker (2, at (50.0), secs (1.0), 0, nullptr);
    auto* original = markers.getMarkerByID (2);
    ASSERT_NE (original, pasted);
    markers.resolveDuplicateIDs (*pasted, true);
    EXPECT_EQ (original->getMarkerID(), 3);
    EXPECT_EQ (pasted->getMarkerID(), 2);

    pasted->setMarkerID (4);
    markers.resolveDuplicateIDs (*pasted, false);
    EXPECT_EQ (pasted->getMarkerID(), 5);
    EXPECT_EQ (markers.getMarkerByID (4)->getPosition().getStart(), at (40.0));
}

TEST (MarkerManagerTests, NextAndPreviousSkipNearbyMarkers)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto& markers = edit->getMarkerManager();

    for (double t : { 0.5, 0.9995, 1.0, 1.0005, 3.0 })
        markers.createMarker (-1, at (t), secs (0.1), 0, nullptr);

    EXPECT_EQ (markers.getNextMarker (at (1.0))->getPosition().getStart(), at (3.0));
    EXPECT_EQ (markers.getPreviousMarker (at (1.0))->getPosition().getStart(), at (0.5));
    EXPECT_EQ (markers.getNextMarker (at (3.0)), nullptr);
    EXPECT_EQ (markers.getPreviousMarker (at (0.5)), nullptr);
    EXPECT_EQ (markers.getMarkers().size(), 5);
}

TEST (MarkerManagerTests, NewMarkerIsOneBarLong)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto& markers = edit->getMarkerManager();
    auto& tempo = edit->getTempoSequence();

    tempo.getTempo (0)->bpm = 90.0;
    tempo.getTimeSig (0)->numerator = 3;

    auto* marker = markers.createMarker (-1, at (4.0), {}, 1, nullptr);
    ASSERT_NE (marker, nullptr);
    EXPECT_NEAR (marker->getPosition().getLength().inUnits(), 2.0, 1.0e-9);
    EXPECT_EQ (marker->getSyncType(), Clip::syncAbsolute);
    EXPECT_EQ (marker->getMarkerID(), 1);
    EXPECT_EQ (marker->getName(), TRANS ("Marker") + " 1");

    // A broken time signature must not make a marker of endless or undefined length.
    for (auto [num, den] : { std::pair { 0, 4 }, { 4, 0 }, { -3, -1 } })
    {
        tempo.getTimeSig (0)->state.setProperty (IDs::numerator, num, nullptr);
        tempo.getTimeSig (0)->state.setProperty (IDs::denominator, den, nullptr);
        auto* m = markers.createMarker (-1, at (10.0), {}, 0, nullptr);
        ASSERT_NE (m, nullptr);
        const double length = m->getPosition().getLength().inUnits();
        EXPECT_TRUE (std::isfinite (length) && length > 0.0) << num << "/" << den;
    }
}

TEST (MarkerManagerTests, SyncTypeOfNewMarkersFollowsTheSetting)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto& markers = edit->getMarkerManager();
    auto& storage = env.engine.getPropertyStorage();

    struct Case { int setting; const char* format; int expected; };

    for (auto c : { Case { 0, "seconds", 0 }, Case { 1, "beats", 1 }, Case { 2, "beats", 0 },
                    Case { 2, "seconds", 1 }, Case { 2, "fps25", 1 } })
    {
        storage.setSetting (SettingID::newMarker, c.setting);
        edit->state.setProperty (IDs::timecodeFormat, c.format, nullptr);
        EXPECT_EQ (markers.newMarkerSyncType(), c.expected) << c.setting << " " << c.format;
    }
}

TEST (MarkerManagerTests, ChangesOfMarkersAreBroadcast)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto& markers = edit->getMarkerManager();
    auto* marker = markers.createMarker (-1, at (1.0), secs (1.0), 0, nullptr);
    marker->state.appendChild (juce::ValueTree ("EXTRA"), nullptr);

    ChangeCounter counter;
    quellmark::testing::runDispatchLoopFor (50);
    markers.addChangeListener (&counter);

    marker->setName ("Verse");
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return counter.count > 0; }));
    quellmark::testing::runDispatchLoopFor (50);
    EXPECT_EQ (counter.count, 1);

    marker->state.getChildWithName ("EXTRA").setProperty ("x", 1, nullptr);
    quellmark::testing::runDispatchLoopFor (50);
    EXPECT_EQ (counter.count, 1);

    markers.removeChangeListener (&counter);
}
