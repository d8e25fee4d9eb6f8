#include "engine/model/edit/EditInsertPoint.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/selection/ClipboardClips.h"
#include "engine/selection/ClipboardTempoAndPoints.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/EditIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        struct PointPaste  : public ::testing::Test
        {
            PointPaste()
            {
                testing::runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); });
            }

            TempoSequence& tempo()                  { return edit->getTempoSequence(); }
            TimePosition timeOfBeat (double b)      { return tempo().toTime (BeatPosition::fromUnits (b)); }
            double bpmAtBeat (double b)             { return tempo().getBpmAt (timeOfBeat (b)); }

            bool paste (Clipboard::ContentType& content, TimePosition time)
            {
                return content.pasteIntoEdit (Clipboard::ContentType::PasteOptions { *edit, insertPoint, nullptr, time, nullptr });
            }

            testing::TestEngine testEngine;
            std::unique_ptr<Edit> edit = testEngine.createEdit();
            EditInsertPoint insertPoint { *edit };
        };
    }

    TEST_F (PointPaste, TempoCopyStartsOnTheNearestWholeBeat)
    {
        // Halves go up: a range from beat 3.5 starts at beat 4.
        Clipboard::TempoChanges plain (tempo(), { timeOfBeat (3.5), timeOfBeat (8.0) });
        ASSERT_EQ (plain.changes.size(), 2u);
        EXPECT_DOUBLE_EQ (plain.changes.front().beat, 0.0);
        EXPECT_DOUBLE_EQ (plain.changes.back().beat, 4.0);
        EXPECT_DOUBLE_EQ (plain.changes.back().bpm, 120.0);

        // A range that ends exactly on a tempo point gets no extra end entry.
        tempo().insertTempo (BeatPosition::fromUnits (8.0), 90.0, 1.0f, nullptr);
        Clipboard::TempoChanges endingOnPoint (tempo(), { timeOfBeat (3.5), timeOfBeat (8.0) });
        ASSERT_EQ (endingOnPoint.changes.size(), 2u);
        EXPECT_DOUBLE_EQ (endingOnPoint.changes.back().bpm, 90.0);
    }

    TEST_F (PointPaste, TempoPasteFillsTheTargetAndKeepsTheTempoAfterIt)
    {
        // 4/4 at 120 bpm, 60 bpm from bar 5 and 120 bpm again from bar 9.
        tempo().insertTempo (BeatPosition::fromUnits (20.0), 60.0, 1.0f, nullptr);
        tempo().insertTempo (BeatPosition::fromUnits (36.0), 120.0, 1.0f, nullptr);

        Clipboard::TempoChanges copy (tempo(), { timeOfBeat (24.0), timeOfBeat (32.0) });
        EXPECT_TRUE (paste (copy, timeOfBeat (8.0)));
        EXPECT_TRUE (paste (copy, timeOfBeat (8.0)));   // the content is unchanged by a paste

        EXPECT_DOUBLE_EQ (bpmAtBeat (4.0), 120.0);
        EXPECT_DOUBLE_EQ (bpmAtBeat (9.0), 60.0);
        EXPECT_DOUBLE_EQ (bpmAtBeat (15.5), 60.0);
        EXPECT_DOUBLE_EQ (bpmAtBeat (17.0), 120.0);

        // Copied over 8 beats with a change in the middle, pasted into 4 beats: squeezed.
        tempo().insertTempo (BeatPosition::fromUnits (28.0), 90.0, 1.0f, nullptr);
        Clipboard::TempoChanges withMiddle (tempo(), { timeOfBeat (24.0), timeOfBeat (32.0) });
        ASSERT_EQ (withMiddle.changes.size(), 3u);
        EXPECT_TRUE (withMiddle.applyToTempoSequence (tempo(), { timeOfBeat (48.0), timeOfBeat (52.0) }));
        EXPECT_DOUBLE_EQ (bpmAtBeat (49.0), 60.0);
        EXPECT_DOUBLE_EQ (bpmAtBeat (50.5), 90.0);

        EXPECT_FALSE (Clipboard::TempoChanges (std::vector<Clipboard::TempoChanges::CopiedTempo>()).applyToTempoSequence (tempo(), {}));
    }

    TEST_F (PointPaste, TimeSignaturesLandOnTheNearestEarlierWholeBeat)
    {
        auto* first = tempo().getTimeSig (0);
        auto second = tempo().addTimeSig (timeOfBeat (8.0), nullptr);
        second->setFromText ("3/4");

        Clipboard::TimeSigs copy (juce::Array<TimeSigSetting*> { first, second.get() });
        EXPECT_TRUE (paste (copy, timeOfBeat (32.0)));

        tempo().flushPendingUpdates();
        EXPECT_EQ (tempo().getTimeSigAtBeat (BeatPosition::fromUnits (32.0))->getText(), "4/4");
        EXPECT_EQ (tempo().getTimeSigAtBeat (BeatPosition::fromUnits (40.0))->getText(), "3/4");
        EXPECT_DOUBLE_EQ (tempo().getTimeSigAtBeat (BeatPosition::fromUnits (40.0))->startBeat.get().inUnits(), 40.0);
        EXPECT_DOUBLE_EQ ((double) copy.timeSigs[1][IDs::startBeat], 8.0);

        for (auto beat : { 2.49, 2.5 })
        {
            Clipboard::TimeSigs single (juce::Array<TimeSigSetting*> { second.get() });
            const auto numBefore = tempo().getNumTimeSigs();
            EXPECT_TRUE (paste (single, timeOfBeat (beat)));
            EXPECT_EQ (tempo().getNumTimeSigs(), numBefore + 1);
            EXPECT_DOUBLE_EQ (tempo().getTimeSig (1)->startBeat.get().inUnits(), 2.0) << beat;
            tempo().getTimeSig (1)->state.getParent().removeChild (tempo().getTimeSig (1)->state, nullptr);
        }

        EXPECT_FALSE (paste (*std::make_unique<Clipboard::TimeSigs> (juce::Array<TimeSigSetting*>()), {}));
    }

    TEST_F (PointPaste, PitchesPasteAsNewPoints)
    {
        auto& pitches = edit->getPitchSequence();
        pitches.getPitches()[0]->setPitch (64);

        Clipboard::Pitches copy (pitches.getPitches());
        EXPECT_TRUE (paste (copy, timeOfBeat (4.0)));
        EXPECT_TRUE (paste (copy, timeOfBeat (8.0)));

        ASSERT_EQ (pitches.getNumPitches(), 3);
        EXPECT_DOUBLE_EQ (pitches.getPitches()[1]->startBeat.get().inUnits(), 4.0);
        EXPECT_DOUBLE_EQ (pitches.getPitches()[2]->startBeat.get().inUnits(), 8.0);
        EXPECT_EQ (pitches.getPitches()[2]->pitch.get(), 64);
    }

    TEST (AutomationPointCopy, KeepsPointsInTheRangeWithEdgePointsWhereNeeded)
    {
        AutomationCurve curve;
        curve.addPoint (TimePosition::fromUnits (3.0), 0.6f, 0.5f);
        curve.addPoint (TimePosition::fromUnits (1.0), 0.2f, 0.0f);
        curve.addPoint (TimePosition::fromUnits (4.0), 0.8f, 0.0f);
        ASSERT_DOUBLE_EQ (curve.getPointTime (0).inUnits(), 1.0);

        Clipboard::AutomationPoints copy (curve, { TimePosition::fromUnits (2.0), TimePosition::fromUnits (4.0) });

        ASSERT_EQ (copy.points.size(), 3);
        EXPECT_DOUBLE_EQ (copy.points[0].time.inUnits(), 0.0);
        EXPECT_FLOAT_EQ (copy.points[0].value, 0.4f);
        EXPECT_DOUBLE_EQ (copy.points[1].time.inUnits(), 1.0);
        EXPECT_FLOAT_EQ (copy.points[1].curve, 0.5f);
        EXPECT_DOUBLE_EQ (copy.points[2].time.inUnits(), 2.0);
        EXPECT_FLOAT_EQ (copy.points[2].value, 0.8f);
        EXPECT_EQ (copy.valueRange, juce::Range<float> (0.0f, 1.0f));

        // The views paste the points into a curve, keeping their spacing from the paste time.
        AutomationCurve target;
        TimeRange targetRange { TimePosition::fromUnits (10.0), TimePosition::fromUnits (10.0) };
        EXPECT_TRUE (mergeAutomationPointsIntoCurve (copy.points, copy.valueRange, target, targetRange));
        ASSERT_EQ (target.getNumPoints(), 3);
        EXPECT_DOUBLE_EQ (target.getPointTime (2).inUnits(), 12.0);
        EXPECT_EQ (copy.points.size(), 3);
    }
}
