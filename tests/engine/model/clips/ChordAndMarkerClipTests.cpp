#include "engine/model/edit/EditUtilities.h"
#include "engine/midi/PatternGenerator.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/edit/MarkerManager.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/ChordTrack.h"
#include "engine/model/tracks/MarkerTrack.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    TimeRange range (double s, double e)    { return { TimePosition::fromUnits (s), TimePosition::fromUnits (e) }; }
}

TEST (ChordAndMarkerClipTests, MarkerNumbersNamesAndColours)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto& markers = edit->getMarkerManager();
    markers.createMarker (1, TimePosition::fromUnits (0.0), TimeDuration::fromUnits (1.0), 0, nullptr);
    markers.createMarker (3, TimePosition::fromUnits (5.0), TimeDuration::fromUnits (1.0), 0, nullptr);

    auto* clip = edit->getMarkerTrack()->insertNewClip (TrackItem::Type::marker, TRANS ("New Marker"),
                                                        { range (2.0, 3.0), {} }, nullptr);
    auto* marker = dynamic_cast<MarkerClip*> (clip);
    ASSERT_NE (marker, nullptr);
    EXPECT_EQ (marker->getMarkerID(), 2);
    EXPECT_EQ (marker->getName(), TRANS ("Marker") + " 2");
    EXPECT_EQ (marker->getSpeedRatio(), 1.0);

    marker->setMarkerID (5);
    EXPECT_EQ (marker->getName(), TRANS ("Marker") + " 5");
    marker->setName ("Verse");
    marker->setMarkerID (6);
    EXPECT_EQ (marker->getName(), "Verse");
    EXPECT_EQ ((int) marker->state[IDs::markerID], 6);

    const auto orange = marker->getDefaultColour();
    EXPECT_EQ (marker->getColour(), orange);
    marker->setSyncType (Clip::syncAbsolute);
    EXPECT_EQ (marker->getColour(), orange.withHue (0.0f));
    marker->setColour (juce::Colours::blue);
    EXPECT_EQ (marker->getColour(), juce::Colours::blue);
}

TEST (ChordAndMarkerClipTests, ClipsGoOnlyOnTheirOwnTracks)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto* audioTrack = getFirstAudioTrack (*edit);
    ASSERT_NE (audioTrack, nullptr);

    auto* chord = edit->getChordTrack()->insertNewClip (TrackItem::Type::chord, range (0.0, 4.0), nullptr);
    auto* marker = edit->getMarkerTrack()->insertNewClip (TrackItem::Type::marker, range (0.0, 4.0), nullptr);
    ASSERT_NE (chord, nullptr);
    ASSERT_NE (marker, nullptr);

    EXPECT_FALSE (chord->canBeAddedTo (*audioTrack));
    EXPECT_FALSE (chord->canBeAddedTo (*edit->getMarkerTrack()));
    EXPECT_FALSE (marker->canBeAddedTo (*edit->getChordTrack()));
    EXPECT_FALSE (marker->canBeAddedTo (*audioTrack));
}

TEST (ChordAndMarkerClipTests, ChordClipNameAndProgression)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto* track = edit->getChordTrack();

    auto* unnamed = track->insertNewClip (TrackItem::Type::chord, {}, { range (0.0, 4.0), {} }, nullptr);
    ASSERT_NE (unnamed, nullptr);
    EXPECT_EQ (unnamed->getName(), TRANS ("Chord"));
    EXPECT_EQ (unnamed->getSpeedRatio(), 1.0);

    auto* named = track->insertNewClip (TrackItem::Type::chord, "Bridge", { range (4.0, 8.0), {} }, nullptr);
    EXPECT_EQ (named->getName(), "Bridge");

    auto* generator = unnamed->getPatternGenerator();
    ASSERT_NE (generator, nullptr);
    EXPECT_EQ (generator->getProgression().size(), 1);

    // Removing the generator's tree removes the generator.
    auto* chordClip = dynamic_cast<ChordClip*> (unnamed);
    chordClip->state.removeChild (chordClip->state.getChildWithName (IDs::PATTERNGENERATOR), nullptr);
    EXPECT_NE (chordClip->getPatternGenerator(), nullptr);  // made again on request
}

TEST (ChordAndMarkerClipTests, ChordChangesReachEveryClip)
{
    struct Counter  : public SelectableListener
    {
        void selectableObjectChanged (Selectable*) override             { ++count; }
        void selectableObjectAboutToBeDeleted (Selectable*) override    {}
        int count = 0;
    };

    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto* track = edit->getChordTrack();
    auto* chord = track->insertNewClip (TrackItem::Type::chord, range (0.0, 4.0), nullptr);
    auto* other = track->insertNewClip (TrackItem::Type::chord, range (4.0, 8.0), nullptr);
    auto* generator = chord->getPatternGenerator();
    ASSERT_NE (generator, nullptr);

    Counter counter;
    quellmark::testing::runDispatchLoopFor (50);
    other->addSelectableListener (&counter);

    generator->state.setProperty ("octave", 5, nullptr);
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return counter.count > 0; }));

    quellmark::testing::runDispatchLoopFor (50);
    counter.count = 0;
    chord->removeFromParent();
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return counter.count > 0; }));

    other->removeSelectableListener (&counter);
}
