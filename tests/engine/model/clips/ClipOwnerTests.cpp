#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/EditItemIDRemapping.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <set>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::TestEdit;

namespace
{
    TimePosition t (double s)   { return TimePosition::fromUnits (s); }

    juce::String describe (const ClipOwner& owner)
    {
        juce::StringArray parts;

        for (auto* c : owner.getClips())
        {
            const auto pos = c->getPosition();
            parts.add (juce::String (pos.getStart().inUnits()) + ".." + juce::String (pos.getEnd().inUnits())
                        + "/" + juce::String (pos.getOffset().inUnits()));
        }

        parts.sort (false);
        return parts.joinIntoString (" ");
    }
}

TEST (ClipOwner, RefusesClipsBeyondTheLimitWithAMessageAndNoChange)
{
    TestEdit fixture;
    fixture.behaviour.limits.maxClipsInTrack = 3;

    for (int i = 0; i < 3; ++i)
        ASSERT_NE (fixture.addClip (i, i + 1), nullptr);

    EXPECT_TRUE (fixture.ui.infoMessages.isEmpty());
    const auto before = fixture.owner->state.createCopy();

    EXPECT_EQ (fixture.addClip (5, 6), nullptr);
    EXPECT_EQ (fixture.owner->getClips().size(), 3);
    EXPECT_TRUE (fixture.owner->state.isEquivalentTo (before));
    EXPECT_EQ (fixture.ui.infoMessages, juce::StringArray ("Can't add any more clips to this track!"));

    // Splitting inserts a clip too, and is refused the same way.
    EXPECT_EQ (split (*fixture.owner->getClips().getFirst(), t (0.5)), nullptr);
    EXPECT_EQ (fixture.owner->getClips().size(), 3);
}

TEST (ClipOwner, NewClipsGetDefaultsAndFreshIDs)
{
    TestEdit fixture;

    auto* a = insertNewClip (*fixture.owner, TrackItem::Type::midi, "A", { t (1), t (2) });
    auto* b = insertNewClip (*fixture.owner, TrackItem::Type::midi, "B", { t (1), t (2) });
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    EXPECT_TRUE (a->state.hasType (IDs::MIDICLIP));
    EXPECT_EQ ((int) a->state[IDs::sync], (int) Clip::syncBarsBeats);
    EXPECT_NE (a->itemID, b->itemID);

    juce::ValueTree keepsSync (IDs::MIDICLIP);
    keepsSync.setProperty (IDs::sync, 1, nullptr);
    auto* c = insertClipWithState (*fixture.owner, keepsSync, "C", TrackItem::Type::midi, { { t (3), t (4) }, {} }, DeleteExistingClips::no);
    ASSERT_NE (c, nullptr);
    EXPECT_EQ ((int) c->state[IDs::sync], 1);

    EXPECT_EQ (insertNewClip (*fixture.owner, TrackItem::Type::midi, "Late", { t (172800), t (172801) }), nullptr);
}

TEST (ClipOwner, ClipStatesAreKeptInOwnerOrder)
{
    TestEdit fixture;
    auto& state = fixture.owner->state;

    state.appendChild (juce::ValueTree (IDs::LFOS), nullptr);
    state.appendChild (juce::ValueTree (IDs::PLUGIN), nullptr);
    fixture.addClip (5, 6);
    fixture.addClip (1, 2);
    state.appendChild (juce::ValueTree (IDs::AUTOMATIONTRACK), nullptr);

    quellmark::testing::runDispatchLoopUntil ([&] { return state.getChild (0).hasType (IDs::AUTOMATIONTRACK); });

    juce::StringArray order;

    for (const auto& child : state)
        order.add (child.getType().toString() + (Clip::isClipState (child) ? juce::String ((int) child[IDs::start]) : juce::String()));

    EXPECT_EQ (order.joinIntoString (" "), "AUTOMATIONTRACK MIDICLIP1 MIDICLIP5 PLUGIN LFOS");
    EXPECT_EQ (fixture.owner->getClips().getFirst()->getPosition().getStart(), t (1));
}

TEST (ClipOwner, DeleteRegionTrimsSplitsAndRemoves)
{
    struct Case { const char* what; double from, to; const char* expected; };

    const Case cases[] =
    {
        { "inside: split, both parts keep their content", 2, 4, "1..2/0 4..5/3" },
        { "over the start",                               0, 3, "3..5/2" },
        { "over the end",                                 4, 6, "1..4/0" },
        { "the whole clip",                               0, 6, "" },
        { "only touching",                                5, 6, "1..5/0" },
    };

    for (auto& c : cases)
    {
        TestEdit fixture;
        ASSERT_NE (fixture.addClip (1, 5), nullptr);

        const auto made = deleteRegion (*fixture.owner, { t (c.from), t (c.to) });
        EXPECT_EQ (describe (*fixture.owner), juce::String (c.expected)) << c.what;
        EXPECT_EQ (made.size(), c.from == 2 ? 1 : 0) << c.what;
    }
}

TEST (ClipOwner, SplitKeepsAtLeastAMillisecondEachSideAndRefusesGroups)
{
    TestEdit fixture;
    auto* clip = fixture.addClip (1, 2);
    auto* tiny = fixture.addClip (10, 10.0015);
    ASSERT_NE (clip, nullptr);
    ASSERT_NE (tiny, nullptr);

    EXPECT_EQ (split (*clip, t (1.0005)), nullptr);
    EXPECT_EQ (split (*clip, t (2)), nullptr);
    EXPECT_EQ (split (*tiny, t (10.00075)), nullptr);

    auto* right = split (*clip, t (1.5));
    ASSERT_NE (right, nullptr);
    EXPECT_EQ (describe (*fixture.owner), "1..1.5/0 1.5..2/0.5 10..10.0015/0");
    EXPECT_NE (right->itemID, clip->itemID);

    clip->setGroup (fixture.edit->createNewItemID());
    EXPECT_EQ (split (*clip, t (1.25)), nullptr);

    clip->setGroup ({});
    EXPECT_FALSE (clip->state.hasProperty (IDs::groupID));
}

TEST (ClipOwner, SplitGivesEverythingNestedInTheCopyANewID)
{
    TestEdit fixture;
    auto* clip = fixture.addClip (0, 4);
    ASSERT_NE (clip, nullptr);

    // A clip plugin and two takes, one of which refers to the plugin.
    auto plugin = juce::ValueTree (IDs::PLUGIN).setProperty (IDs::id, 7001, nullptr);
    auto takes = juce::ValueTree (IDs::TAKES);
    takes.appendChild (juce::ValueTree ("TAKE").setProperty (IDs::id, 7002, nullptr), nullptr);
    takes.appendChild (juce::ValueTree ("TAKE").setProperty (IDs::id, 7003, nullptr)
                                               .setProperty (IDs::pluginID, 7001, nullptr), nullptr);
    clip->state.appendChild (plugin, nullptr);
    clip->state.appendChild (takes, nullptr);

    auto* right = split (*clip, t (2));
    ASSERT_NE (right, nullptr);

    std::vector<EditItemID> ids;
    EditItemID::findAllIDs (fixture.edit->state, ids);
    std::set<EditItemID> unique (ids.begin(), ids.end());
    EXPECT_EQ (unique.size(), ids.size()) << "an id appears twice in the edit";

    const auto copiedPlugin = right->state.getChildWithName (IDs::PLUGIN);
    const auto copiedTake = right->state.getChildWithName (IDs::TAKES).getChild (1);
    EXPECT_NE ((int) copiedPlugin[IDs::id], 7001);
    EXPECT_EQ (copiedTake[IDs::pluginID], copiedPlugin[IDs::id]) << "references inside the copy follow their item";

    // The original keeps its own ids.
    EXPECT_EQ ((int) clip->state.getChildWithName (IDs::PLUGIN)[IDs::id], 7001);
}
