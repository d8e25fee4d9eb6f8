#include "engine/model/clips/EditClip.h"
#include "engine/model/edit/EditSnapshot.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::TestEdit;

namespace
{
    /** An in-memory snapshot of a referenced edit, kept alive by the returned pointer. */
    EditSnapshot::Ptr makeSnapshot (Engine& engine, ProjectItemID id, const juce::String& editXml, double length)
    {
        auto s = EditSnapshot::getEditSnapshot (engine, id);
        auto xml = juce::parseXML (editXml);
        s->setState (juce::ValueTree::fromXml (*xml), TimeDuration::fromUnits (length));
        s->refreshCacheFromState();
        return s;
    }

    EditClip* insertEditClipFor (TestEdit& fixture, ProjectItemID source)
    {
        juce::ValueTree v (IDs::EDITCLIP);
        v.setProperty (IDs::source, source.toString(), nullptr);
        return dynamic_cast<EditClip*> (insertClipWithState (*fixture.owner, v, "Edit", TrackItem::Type::edit,
                                                            { { TimePosition(), TimePosition::fromUnits (4.0) }, {} },
                                                            DeleteExistingClips::no));
    }
}

TEST (EditClip, CopiesSavedAtTheSameMomentRenderIntoDifferentFiles)
{
    TestEdit fixture;
    const juce::String xml = R"(<EDIT lastSignificantChange="1f4"><TRACK id="11"/></EDIT>)";
    auto original = makeSnapshot (fixture.engine, ProjectItemID (5, 1), xml, 8.0);
    auto copy = makeSnapshot (fixture.engine, ProjectItemID (5, 2), xml, 8.0);

    auto* a = insertEditClipFor (fixture, original->itemID);
    auto* b = insertEditClipFor (fixture, copy->itemID);
    auto* c = insertEditClipFor (fixture, original->itemID);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    ASSERT_NE (c, nullptr);

    EXPECT_NE (a->getContentHash(), 0);
    EXPECT_NE (a->getContentHash(), b->getContentHash());
    EXPECT_EQ (a->getContentHash(), c->getContentHash());

    // Reversing renders into a new file; reversing back finds the first one again.
    const auto forwards = a->getContentHash();
    a->state.setProperty (IDs::isReversed, true, nullptr);
    EXPECT_EQ (a->getContentHash(), forwards ^ 768);
    a->state.setProperty (IDs::isReversed, false, nullptr);
    EXPECT_EQ (a->getContentHash(), forwards);
}

TEST (EditClip, FollowsSavesOfNestedEditsAndStopsWhenTheyAreRemoved)
{
    TestEdit fixture;
    auto inner = makeSnapshot (fixture.engine, ProjectItemID (6, 3), R"(<EDIT lastSignificantChange="10"/>)", 2.0);
    auto middle = makeSnapshot (fixture.engine, ProjectItemID (6, 2),
                                R"(<EDIT lastSignificantChange="20"><TRACK id="3"><EDITCLIP source="6/3"/></TRACK></EDIT>)", 2.0);
    auto top = makeSnapshot (fixture.engine, ProjectItemID (6, 1),
                             R"(<EDIT lastSignificantChange="30"><TRACK id="4"><EDITCLIP source="6/2"/></TRACK></EDIT>)", 2.0);

    auto* clip = insertEditClipFor (fixture, top->itemID);
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->getReferencedEdits().size(), 3);

    const auto before = clip->getContentHash();
    inner->setState (juce::ValueTree::fromXml (*juce::parseXML (R"(<EDIT lastSignificantChange="11"/>)")), TimeDuration::fromUnits (2.0));
    inner->refreshAndNotify();
    EXPECT_NE (clip->getContentHash(), before);

    middle->setState (juce::ValueTree::fromXml (*juce::parseXML (R"(<EDIT lastSignificantChange="21"><TRACK id="3"/></EDIT>)")),
                      TimeDuration::fromUnits (2.0));
    middle->refreshAndNotify();
    EXPECT_EQ (clip->getReferencedEdits().size(), 2);
    EXPECT_FALSE (clip->getReferencedEdits().contains (inner.get()));

    const auto afterRemoval = clip->getContentHash();
    inner->refreshAndNotify();
    EXPECT_EQ (clip->getContentHash(), afterRemoval);
}

TEST (EditClip, ClipMessagesSayWhatStopsItPlaying)
{
    TestEdit fixture;
    auto withTracks = makeSnapshot (fixture.engine, ProjectItemID (7, 1), R"(<EDIT><TRACK id="21"/><TRACK id="22"/></EDIT>)", 8.0);

    auto* unset = insertEditClipFor (fixture, {});
    ASSERT_NE (unset, nullptr);
    EXPECT_EQ (unset->getClipStatusText(), "No source set");
    EXPECT_FALSE (unset->wantsRenderedSource());

    // A first source selects every track of the referenced edit.
    auto* clip = insertEditClipFor (fixture, withTracks->itemID);
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->getRenderOptions().getNumTracks(), 2);
    EXPECT_EQ (clip->getClipStatusText(), "");
    EXPECT_TRUE (clip->wantsRenderedSource());

    clip->setRenderEnabled (false);
    EXPECT_EQ (clip->getClipStatusText(), "Rendering disabled");
    EXPECT_FALSE (clip->usesProxy());
    EXPECT_FALSE (clip->wantsRenderedSource());

    clip->getRenderOptions().setTrackIDs ({});
    EXPECT_EQ (clip->getClipStatusText(), "No tracks selected to render");
}

TEST (EditClip, ChangingTheSourceKeepsTheTrackSelectionAndFollowsTheHostTempo)
{
    TestEdit fixture;
    auto first = makeSnapshot (fixture.engine, ProjectItemID (8, 1), R"(<EDIT><TRACK id="31"/><TRACK id="32"/></EDIT>)", 8.0);
    auto second = makeSnapshot (fixture.engine, ProjectItemID (8, 2), R"(
        <EDIT><TRACK id="41"/>
          <TEMPOSEQUENCE><TEMPO bpm="60"/><TIMESIG numerator="3" denominator="4"/></TEMPOSEQUENCE>
          <PITCHSEQUENCE><PITCH pitch="62"/></PITCHSEQUENCE>
        </EDIT>)", 8.0);

    auto* clip = insertEditClipFor (fixture, first->itemID);
    ASSERT_NE (clip, nullptr);
    clip->state.setProperty (IDs::source, second->itemID.toString(), nullptr);

    EXPECT_EQ (clip->getRenderOptions().getTrackIDs(), (juce::Array<EditItemID> { EditItemID::fromRawID (31), EditItemID::fromRawID (32) }));

    // 8 seconds at 60 bpm are 8 beats, which last 4 seconds at the host's 120 bpm.
    EXPECT_DOUBLE_EQ (clip->loopInfo.getNumBeats(), 8.0);
    EXPECT_EQ (clip->loopInfo.getNumerator(), 3);
    EXPECT_EQ (clip->loopInfo.getRootNote(), 62);
    EXPECT_DOUBLE_EQ (clip->getPosition().getLength().inUnits(), 4.0);
    EXPECT_TRUE (clip->getAutoTempo());
    EXPECT_EQ (clip->getWaveInfo().lengthInSamples, (juce::int64) (clip->getRenderOptions().getSampleRate() * 8.0));
}

TEST (EditClip, ClipsWithOneHashShareOneRenderJob)
{
    TestEdit fixture;
    auto source = makeSnapshot (fixture.engine, ProjectItemID (9, 1), R"(<EDIT><TRACK id="51"/></EDIT>)", 1.0);

    auto* a = insertEditClipFor (fixture, source->itemID);
    auto* b = insertEditClipFor (fixture, source->itemID);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    a->updateSourceFile();
    b->updateSourceFile();
    ASSERT_NE (a->getRenderJob(), nullptr);
    EXPECT_EQ (a->getRenderJob(), b->getRenderJob());
    EXPECT_EQ (a->getCurrentSourceFile(), b->getCurrentSourceFile());
    EXPECT_TRUE (a->getRenderStatusText().startsWith ("Rendering"));

    // The edit isn't in any project, so the render fails, and both clips let go of it.
    quellmark::testing::runDispatchLoopUntil ([&] { return a->getRenderJob() == nullptr && b->getRenderJob() == nullptr; });
    EXPECT_EQ (a->getRenderJob(), nullptr);
    EXPECT_EQ (b->getRenderJob(), nullptr);
    EXPECT_FALSE (a->getCurrentSourceFile().existsAsFile());
}
