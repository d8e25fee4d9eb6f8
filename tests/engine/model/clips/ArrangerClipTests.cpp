#include "engine/model/clips/ArrangerClip.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/ArrangerTrack.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/selection/SelectionManager.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    TimeRange range (double s, double e)    { return { TimePosition::fromUnits (s), TimePosition::fromUnits (e) }; }
}

TEST (ArrangerClipTests, NewClipDefaultsAndDescription)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto* track = edit->getArrangerTrack();
    ASSERT_NE (track, nullptr);

    auto* clip = dynamic_cast<ArrangerClip*> (track->insertNewClip (TrackItem::Type::arranger, range (0.0, 8.0), nullptr));
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->state.getType(), IDs::ARRANGERCLIP);
    EXPECT_EQ (clip->getName(), TRANS ("New Arranger"));
    EXPECT_FALSE (clip->isMidi());

    const auto expected = juce::Colour::fromHSV (7.0f / 9.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ (clip->getDefaultColour(), expected);
    EXPECT_EQ (clip->getColour(), expected);

    clip->setMuted (true);
    EXPECT_FALSE (clip->isMuted());

    clip->setName ("Chorus");
    EXPECT_EQ (clip->getSelectableDescription(), TRANS ("Arranger Clip") + " - \"Chorus\"");
}

TEST (ArrangerClipTests, LivesOnlyOnTheArrangerTrack)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto* arranger = edit->getArrangerTrack();
    auto* audioTrack = getFirstAudioTrack (*edit);
    ASSERT_NE (arranger, nullptr);
    ASSERT_NE (audioTrack, nullptr);

    // A stray state under an audio track still gets its object...
    juce::ValueTree v (IDs::ARRANGERCLIP);
    setClipStateProperties (v, "Stray", edit->createNewItemID(), { range (0.0, 2.0), {} });
    audioTrack->state.appendChild (v, nullptr);
    ASSERT_EQ (audioTrack->getClips().size(), 1);
    auto* stray = dynamic_cast<ArrangerClip*> (audioTrack->getClips().getFirst());
    ASSERT_NE (stray, nullptr);

    // ...but arranger clips can't be moved onto one.
    auto* clip = arranger->insertNewClip (TrackItem::Type::arranger, range (0.0, 4.0), nullptr);
    ASSERT_NE (clip, nullptr);
    EXPECT_TRUE (clip->canBeAddedTo (*arranger));
    EXPECT_FALSE (clip->canBeAddedTo (*audioTrack));
    EXPECT_FALSE (clip->moveTo (*audioTrack));
    EXPECT_EQ (clip->getParent(), static_cast<ClipOwner*> (arranger));
    EXPECT_TRUE (stray->moveTo (*arranger));
    EXPECT_EQ (arranger->getClips().size(), 2);
}

TEST (ArrangerClipTests, SyncChangeRefreshesPropertyPanels)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto* clip = edit->getArrangerTrack()->insertNewClip (TrackItem::Type::arranger, range (0.0, 4.0), nullptr);
    ASSERT_NE (clip, nullptr);

    SelectionManager panel (env.engine);
    const auto before = panel.getChangeCount();
    clip->state.setProperty (IDs::colour, juce::Colours::green.toString(), nullptr);
    EXPECT_EQ (panel.getChangeCount(), before);

    clip->setSyncType (Clip::syncAbsolute);
    EXPECT_GT (panel.getChangeCount(), before);
    EXPECT_EQ (clip->getSyncType(), Clip::syncAbsolute);
}
