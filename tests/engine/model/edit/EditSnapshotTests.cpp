#include <gtest/gtest.h>

#include "engine/model/edit/EditSnapshot.h"
#include "tests/common/TestEngine.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

namespace quellmark::testing
{
    using engine::EditSnapshot;
    using engine::ProjectItemID;

    namespace
    {
        juce::ValueTree editFromXml (const juce::String& text)
        {
            auto xml = juce::parseXML (text);
            return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
        }

        EditSnapshot::Ptr snapshotOf (engine::Engine& engine, ProjectItemID id, const juce::String& editXml)
        {
            auto s = EditSnapshot::getEditSnapshot (engine, id);
            s->setState (editFromXml (editXml), engine::TimeDuration::fromUnits (10.0));
            s->refreshCacheFromState();
            return s;
        }
    }

    TEST (EditSnapshot, OneSnapshotPerItemWhileAnyoneHoldsIt)
    {
        TestEngine fixture;
        const ProjectItemID id (7, 3);

        EXPECT_EQ (EditSnapshot::getEditSnapshot (fixture.engine, {}), nullptr);

        auto first = EditSnapshot::getEditSnapshot (fixture.engine, id);
        auto second = EditSnapshot::getEditSnapshot (fixture.engine, id);
        EXPECT_EQ (first, second);
        EXPECT_NE (EditSnapshot::getEditSnapshot (fixture.engine, ProjectItemID (7, 4)), first);

        first->setState (juce::ValueTree (engine::IDs::EDIT), {});
        first = nullptr;
        second = nullptr;

        EXPECT_FALSE (EditSnapshot::getEditSnapshot (fixture.engine, id)->isValid());   // made anew
    }

    TEST (EditSnapshot, ReadsTheSummaryOfAnEdit)
    {
        TestEngine fixture;

        auto s = snapshotOf (fixture.engine, ProjectItemID (1, 1), R"(
            <EDIT lastSignificantChange="1f4">
              <TRANSPORT loopPoint1="8" loopPoint2="2"/>
              <TRACK id="11" mute="1"><EDITCLIP source="a/1"/><AUDIOCLIP source="a/2"/></TRACK>
              <MARKERTRACK id="12">
                <MARKERCLIP name="Intro" colour="ffff0000" start="1" length="2"/>
                <MARKERCLIP start="4" length="1"/>
                <MARKERCLIP name="Empty" start="6" length="0"/>
              </MARKERTRACK>
              <FOLDERTRACK id="13" name="Bus" solo="1">
                <TRACK id="14"/>
                <TRACK id="15" soloIsolate="1"/>
              </FOLDERTRACK>
              <PLUGIN/>
            </EDIT>)");

        const juce::StringArray expectedNames { "Track 1", "Track 2", "Bus", "Track 2", "Track 3" };
        EXPECT_EQ (s->getTrackNames(), expectedNames);
        EXPECT_EQ (s->getTrackIDs().size(), 5);
        EXPECT_EQ (s->getTrackIDs()[4].getRawID(), 15u);
        EXPECT_EQ (s->getNumTracks(), 5);
        EXPECT_EQ (s->getNumAudioTracks(), 3);
        EXPECT_EQ (s->getAudioTrackIndex (2), 4);
        EXPECT_EQ (s->getAudioTrackIndex (3), -1);
        EXPECT_TRUE (s->getMutedTracks()[0]);
        EXPECT_TRUE (s->getSoloedTracks()[2]);
        EXPECT_TRUE (s->getSoloIsolatedTracks()[4]);
        EXPECT_FALSE (s->getSoloedTracks()[0]);

        EXPECT_EQ (s->getEditClipSourceIDs(), juce::Array<ProjectItemID> { ProjectItemID (0xa, 1) });
        EXPECT_EQ (s->getClipSourceIDs(), (juce::Array<ProjectItemID> { ProjectItemID (0xa, 1), ProjectItemID (0xa, 2) }));

        EXPECT_EQ (s->getMarkIn().inUnits(), 2.0);
        EXPECT_EQ (s->getMarkOut().inUnits(), 8.0);
        EXPECT_TRUE (s->areMarksActive());
        EXPECT_EQ (s->getLastSaveTime(), 500);
        EXPECT_EQ (s->getLength().inUnits(), 10.0);

        ASSERT_EQ (s->getMarkers().size(), 2);
        EXPECT_EQ (s->getMarkers()[0].name, "Intro");
        EXPECT_EQ (s->getMarkers()[0].colour, juce::Colours::red);
        EXPECT_EQ (s->getMarkers()[0].time.getEnd().inUnits(), 3.0);
        EXPECT_EQ (s->getMarkers()[1].name, "unnamed");

        // Without a tempo sequence: no tempo, 4/4 and middle C.
        EXPECT_EQ (s->getTempo(), 0.0);
        EXPECT_EQ (s->getTimeSigNumerator(), 4);
        EXPECT_EQ (s->getTimeSigDenominator(), 4);
        EXPECT_EQ (s->getPitch(), 60);
    }

    TEST (EditSnapshot, ReadsTempoKeyAndEqualLoopPoints)
    {
        TestEngine fixture;

        auto s = snapshotOf (fixture.engine, ProjectItemID (1, 2), R"(
            <EDIT>
              <TRANSPORT loopPoint1="3" loopPoint2="3"/>
              <TEMPOSEQUENCE><TEMPO bpm="96"/><TEMPO bpm="140"/><TIMESIG numerator="6" denominator="8"/></TEMPOSEQUENCE>
              <PITCHSEQUENCE><PITCH pitch="62"/></PITCHSEQUENCE>
            </EDIT>)");

        EXPECT_FALSE (s->areMarksActive());
        EXPECT_EQ (s->getTempo(), 96.0);
        EXPECT_EQ (s->getTimeSigNumerator(), 6);
        EXPECT_EQ (s->getTimeSigDenominator(), 8);
        EXPECT_EQ (s->getPitch(), 62);
        EXPECT_EQ (s->getNumTracks(), 0);
    }

    TEST (EditSnapshot, NestedEditsAreListedOnceDepthFirst)
    {
        TestEngine fixture;
        auto& e = fixture.engine;

        auto c = snapshotOf (e, ProjectItemID (1, 0xc), "<EDIT><TRACK><EDITCLIP source=\"1/d\"/></TRACK></EDIT>");
        auto d = snapshotOf (e, ProjectItemID (1, 0xd), "<EDIT><TRACK><EDITCLIP source=\"1/c\"/></TRACK></EDIT>");   // a circle
        auto a = snapshotOf (e, ProjectItemID (1, 0xa), "<EDIT><TRACK><EDITCLIP source=\"1/c\"/></TRACK></EDIT>");
        auto b = snapshotOf (e, ProjectItemID (1, 0xb), "<EDIT><TRACK><EDITCLIP source=\"1/c\"/></TRACK></EDIT>");
        auto self = snapshotOf (e, ProjectItemID (1, 1),
                                "<EDIT><TRACK><EDITCLIP source=\"1/a\"/></TRACK><TRACK><EDITCLIP source=\"1/b\"/></TRACK></EDIT>");

        auto nested = self->getNestedEditObjects();
        ASSERT_EQ (nested.size(), 5);
        EXPECT_EQ (nested[0], self);
        EXPECT_EQ (nested[1], a);
        EXPECT_EQ (nested[2], c);
        EXPECT_EQ (nested[3], d);
        EXPECT_EQ (nested[4], b);
    }

    TEST (EditSnapshot, RefreshAndNotifyTellsListenersOfTheNewState)
    {
        TestEngine fixture;
        auto s = snapshotOf (fixture.engine, ProjectItemID (2, 1), "<EDIT/>");

        struct Counter  : EditSnapshot::Listener
        {
            void editChanged (EditSnapshot& changed) override   { tracksSeen = changed.getNumTracks(); ++calls; }
            int calls = 0, tracksSeen = -1;
        } listener;

        s->addListener (&listener);
        s->setState (editFromXml ("<EDIT><TRACK/><TRACK/></EDIT>"), {});
        s->refreshAndNotify();
        EXPECT_EQ (listener.calls, 1);
        EXPECT_EQ (listener.tracksSeen, 2);

        s->removeListener (&listener);
        s->refreshAndNotify();
        EXPECT_EQ (listener.calls, 1);
    }
}
