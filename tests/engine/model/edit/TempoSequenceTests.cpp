#include "engine/model/edit/TempoSequence.h"

#include "engine/model/clips/Clip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/playback/TransportControl.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

#include <limits>

using namespace quellmark::engine;

namespace
{
    struct TempoSequenceTest  : public ::testing::Test
    {
        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit = testEngine.createEdit();
        TempoSequence& sequence = edit->getTempoSequence();
        juce::UndoManager& um = edit->getUndoManager();

        TempoSetting& firstTempo()      { return *sequence.getTempo (0); }
        TimeSigSetting& firstTimeSig()  { return *sequence.getTimeSig (0); }

        double secondsAt (double beat)  { return sequence.toTime (BeatPosition::fromUnits (beat)).inUnits(); }
        double beatsAt (double seconds) { return sequence.toBeats (TimePosition::fromUnits (seconds)).inUnits(); }
    };

    struct ChangeCounter  : public SelectableListener
    {
        explicit ChangeCounter (Selectable& s) : selectable (s)   { selectable.addSelectableListener (this); }
        ~ChangeCounter() override                                   { selectable.removeSelectableListener (this); }

        void selectableObjectChanged (Selectable*) override         { ++changes; }
        void selectableObjectAboutToBeDeleted (Selectable*) override {}

        Selectable& selectable;
        int changes = 0;
    };
}

TEST_F (TempoSequenceTest, NewEditHasOneTempoAndOneTimeSignature)
{
    ASSERT_EQ (sequence.getNumTempos(), 1);
    ASSERT_EQ (sequence.getNumTimeSigs(), 1);

    EXPECT_EQ (firstTempo().startBeat.get(), BeatPosition());
    EXPECT_EQ (firstTempo().bpm.get(), 120.0);
    EXPECT_EQ (firstTempo().curve.get(), 1.0f);
    EXPECT_EQ (firstTimeSig().getName(), "4/4");

    const auto& map = sequence.getTempoSections();
    ASSERT_EQ (map.size(), 1u);
    EXPECT_EQ (map[0].bpm, 120.0);
    EXPECT_EQ (map[0].firstBarTime, 0.0);

    EXPECT_EQ (sequence.getSelectableDescription(), "Tempo Curve");
    EXPECT_EQ (firstTempo().getSelectableDescription(), "Tempo");
    EXPECT_EQ (firstTimeSig().getSelectableDescription(), "Time Signature");
}

TEST (TempoSequence, PointsWithoutAttributesGetTheDefaults)
{
    quellmark::testing::TestEngine testEngine;
    juce::ValueTree state (IDs::EDIT);
    juce::ValueTree tempoState (IDs::TEMPOSEQUENCE);
    tempoState.appendChild (juce::ValueTree (IDs::TEMPO), nullptr);
    tempoState.appendChild (juce::ValueTree (IDs::TIMESIG), nullptr);
    state.appendChild (tempoState, nullptr);

    auto edit = testEngine.createEdit (state);
    auto& sequence = edit->getTempoSequence();

    ASSERT_EQ (sequence.getNumTempos(), 1);
    EXPECT_EQ (sequence.getTempo (0)->bpm.get(), 120.0);
    EXPECT_EQ (sequence.getTempo (0)->curve.get(), 0.0f);

    ASSERT_EQ (sequence.getNumTimeSigs(), 1);
    auto* sig = sequence.getTimeSig (0);
    EXPECT_EQ (sig->startBeat.get(), BeatPosition());
    EXPECT_EQ (sig->numerator.get(), 4);
    EXPECT_EQ (sig->denominator.get(), 4);
    EXPECT_FALSE (sig->triplets.get());
}

TEST (TempoSequence, DamagedPointsAreBroughtIntoRangeOnLoading)
{
    // As a damaged file may hold them: a start beat of 2.4e62 once made the map count
    // more bars than an int holds.
    quellmark::testing::TestEngine testEngine;
    juce::ValueTree state (IDs::EDIT);
    juce::ValueTree tempoState (IDs::TEMPOSEQUENCE);
    tempoState.appendChild (juce::ValueTree (IDs::TEMPO, { { IDs::startBeat, 0.0 }, { IDs::bpm, 0.0 } }), nullptr);
    tempoState.appendChild (juce::ValueTree (IDs::TEMPO, { { IDs::startBeat, 2.4e62 }, { IDs::bpm, 1.0e300 },
                                                           { IDs::curve, std::numeric_limits<double>::quiet_NaN() } }), nullptr);
    tempoState.appendChild (juce::ValueTree (IDs::TIMESIG, { { IDs::numerator, -3 }, { IDs::denominator, 0 } }), nullptr);
    tempoState.appendChild (juce::ValueTree (IDs::TIMESIG, { { IDs::startBeat, "nan" }, { IDs::numerator, 7 } }), nullptr);
    state.appendChild (tempoState, nullptr);

    // Pitch points start sections of the map too; two far out once added up past an int.
    juce::ValueTree pitchState (IDs::PITCHSEQUENCE);
    pitchState.appendChild (juce::ValueTree (IDs::PITCH, { { IDs::startBeat, 1.0e300 }, { IDs::pitch, 62 } }), nullptr);
    pitchState.appendChild (juce::ValueTree (IDs::PITCH, { { IDs::startBeat, 3.0e300 }, { IDs::pitch, 64 } }), nullptr);
    state.appendChild (pitchState, nullptr);

    auto edit = testEngine.createEdit (state);
    auto& sequence = edit->getTempoSequence();

    for (auto* p : edit->getPitchSequence().getPitches())
        EXPECT_LE (p->startBeat.get().inUnits(), TempoSequence::maxPointBeat);

    ASSERT_EQ (sequence.getNumTempos(), 2);
    EXPECT_EQ (sequence.getTempo (0)->bpm.get(), TempoSetting::minBPM);
    EXPECT_EQ (sequence.getTempo (1)->startBeat.get().inUnits(), TempoSequence::maxPointBeat);
    EXPECT_EQ (sequence.getTempo (1)->bpm.get(), TempoSetting::maxBPM);
    EXPECT_EQ (sequence.getTempo (1)->curve.get(), 0.0f);

    ASSERT_EQ (sequence.getNumTimeSigs(), 2);
    EXPECT_EQ (sequence.getTimeSig (0)->getName(), "1/1");
    EXPECT_EQ (sequence.getTimeSig (1)->startBeat.get().inUnits(), 1.0);

    // Bars far beyond the last point still count on from it.
    const auto far = sequence.getTempoSections().toBarsAndBeats (TimePosition::fromUnits (1.0e12));
    EXPECT_GT (far.bars, 0);
}

TEST_F (TempoSequenceTest, SetClampsTempoAndCurve)
{
    struct Case { double bpm; float curve; double storedBpm; float storedCurve; };

    const Case cases[] = {
        { 10.0, 0.0f, 20.0, 0.0f },
        { 400.0, 0.0f, 300.0, 0.0f },
        { 100.0, 2.0f, 100.0, 1.0f },
        { 100.0, -3.0f, 100.0, -1.0f },
    };

    for (const auto& c : cases)
    {
        firstTempo().set ({}, c.bpm, c.curve, false);
        EXPECT_EQ (firstTempo().bpm.get(), c.storedBpm) << c.bpm;
        EXPECT_EQ ((double) firstTempo().state[IDs::bpm], c.storedBpm) << c.bpm;
        EXPECT_EQ (firstTempo().curve.get(), c.storedCurve) << c.curve;
    }

    firstTempo().set ({}, std::nan (""), 0.0f, false);
    EXPECT_EQ (firstTempo().bpm.get(), 100.0);
}

TEST_F (TempoSequenceTest, SetWithTheStoredValuesChangesNothing)
{
    ChangeCounter counter (firstTempo());
    firstTempo().set ({}, 90.0, 0.5f, false);
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return counter.changes == 1; }));

    um.beginNewTransaction();
    firstTempo().set ({}, 90.0, 0.5f, false);
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 0);

    quellmark::testing::runDispatchLoopFor (100);
    EXPECT_EQ (counter.changes, 1);

    firstTempo().set ({}, 91.0, 0.5f, false);
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return counter.changes == 2; }));
}

TEST_F (TempoSequenceTest, TimeSignatureText)
{
    struct Case { const char* text; int numerator; int denominator; };

    const Case cases[] = {
        { "7/8", 7, 8 },
        { "  3 / 4 ", 3, 4 },
        { "5", 3, 4 },
        { "x/4", 3, 4 },
        { "6/0", 3, 4 },
        { "6/8", 6, 8 },
    };

    for (const auto& c : cases)
    {
        firstTimeSig().setFromText (c.text);
        EXPECT_EQ (firstTimeSig().numerator.get(), c.numerator) << c.text;
        EXPECT_EQ (firstTimeSig().denominator.get(), c.denominator) << c.text;
    }

    EXPECT_EQ (firstTimeSig().getName(), "6/8");
    EXPECT_EQ (firstTimeSig().getText(), "6/8");
}

TEST_F (TempoSequenceTest, TimeSignaturePositionsRunToTheNextPoint)
{
    auto second = sequence.addTimeSig (TimePosition::fromUnits (4.0), &um);
    ASSERT_EQ (sequence.getNumTimeSigs(), 2);

    EXPECT_EQ (firstTimeSig().getPosition().time, TimeRange (TimePosition(), TimePosition::fromUnits (4.0)));
    EXPECT_EQ (second->getPosition().time, TimeRange (TimePosition::fromUnits (4.0), TimePosition::fromUnits (5.0)));
}

TEST_F (TempoSequenceTest, InsertedTemposAtTheSameBeatAreBothKept)
{
    sequence.insertTempo (BeatPosition::fromUnits (4.0), 120.0, 0.0f, &um);
    auto fast = sequence.insertTempo (BeatPosition::fromUnits (4.0), 300.0, 0.0f, &um);
    auto last = sequence.insertTempo (BeatPosition::fromUnits (8.0), 300.0, 0.0f, &um);

    ASSERT_EQ (sequence.getNumTempos(), 4);

    struct Expected { double seconds; double bpm; float curve; };
    const Expected expected[] = { { 0.0, 120.0, 1.0f }, { 2.0, 120.0, 0.0f }, { 2.0, 300.0, 0.0f }, { 2.8, 300.0, 0.0f } };

    for (int i = 0; i < 4; ++i)
    {
        auto* t = sequence.getTempo (i);
        EXPECT_NEAR (t->getStartTime().inUnits(), expected[i].seconds, 1.0e-9) << i;
        EXPECT_EQ (t->bpm.get(), expected[i].bpm) << i;
        EXPECT_EQ (t->curve.get(), expected[i].curve) << i;
    }

    EXPECT_EQ (sequence.getTempoAt (TimePosition()), &firstTempo());
    EXPECT_EQ (sequence.getTempoAt (TimePosition::fromUnits (2.0)), fast.get());
    EXPECT_EQ (sequence.getTempoAt (TimePosition::fromUnits (3.0)), last.get());
    EXPECT_EQ (sequence.countTemposIn ({ TimePosition::fromUnits (2.0), TimePosition::fromUnits (2.7) }), 2);
    EXPECT_EQ (sequence.firstTempoIndexFrom (TimePosition::fromUnits (2.5)), 3);
}

TEST_F (TempoSequenceTest, ConversionsFollowATempoChange)
{
    firstTempo().set ({}, 60.0, 0.0f, false);

    EXPECT_EQ (beatsAt (8.0), 8.0);
    const auto beats = sequence.toBeatRange ({ TimePosition::fromUnits (8.0), TimePosition::fromUnits (16.0) });
    EXPECT_EQ (beats.getLength().inUnits(), 8.0);
    EXPECT_EQ (beats.getCentre().inUnits(), 12.0);

    firstTempo().set ({}, 120.0, 0.0f, false);
    EXPECT_EQ (beatsAt (8.0), 16.0);
    EXPECT_EQ (secondsAt (16.0), 8.0);
    EXPECT_EQ (sequence.barsBeatsToBeats ({ 2, 1.0, 0 }).inUnits(), 9.0);
}

TEST_F (TempoSequenceTest, RebuildIsAsynchronousAndFlushedBeforeConversions)
{
    const auto oldHash = sequence.getCurrentTempoMap().hash;

    // A direct change of the tree, as by undo or a script.
    firstTempo().state.setProperty (IDs::bpm, 60.0, nullptr);
    EXPECT_EQ (sequence.getCurrentTempoMap().hash, oldHash);
    EXPECT_EQ (beatsAt (8.0), 8.0);
    EXPECT_NE (sequence.getCurrentTempoMap().hash, oldHash);

    // Left alone, the rebuild arrives by itself.
    const auto hashAt60 = sequence.getCurrentTempoMap().hash;
    firstTimeSig().state.setProperty (IDs::numerator, 3, nullptr);
    EXPECT_EQ (sequence.getCurrentTempoMap().hash, hashAt60);
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return sequence.getCurrentTempoMap().hash != hashAt60; }));
    EXPECT_EQ (sequence.getCurrentTempoMap()[0].numerator, 3);

    // Undo goes through the same path.
    um.beginNewTransaction();
    firstTempo().set ({}, 240.0, 0.0f, false);
    EXPECT_EQ (beatsAt (1.0), 4.0);
    um.undo();
    EXPECT_EQ (beatsAt (1.0), 1.0);
}

TEST_F (TempoSequenceTest, RemovingTemposKeepsTheFirst)
{
    sequence.removeTempo (0, false);
    EXPECT_EQ (sequence.getNumTempos(), 1);

    for (double beat : { 4.0, 8.0, 12.0 })
        sequence.insertTempo (BeatPosition::fromUnits (beat), 120.0, 0.0f, &um);

    // Beats 4, 8 and 12 are at 2, 4 and 6 s: the start is included, the end is not.
    sequence.removeTemposBetween ({ TimePosition(), TimePosition::fromUnits (6.0) }, false);
    ASSERT_EQ (sequence.getNumTempos(), 2);
    EXPECT_EQ (sequence.getTempo (1)->startBeat.get().inUnits(), 12.0);

    sequence.removeTempo (5, false);
    sequence.removeTempo (-1, false);
    EXPECT_EQ (sequence.getNumTempos(), 2);
}

TEST_F (TempoSequenceTest, AddingTimeSignatures)
{
    firstTimeSig().setFromText ("3/4");
    firstTimeSig().triplets = true;

    // 2.1 s is beat 4.2, which rounds to 4.
    auto added = sequence.addTimeSig (TimePosition::fromUnits (2.1), &um);
    ASSERT_EQ (sequence.getNumTimeSigs(), 2);
    EXPECT_EQ (added->startBeat.get().inUnits(), 4.0);
    EXPECT_EQ (added->getName(), "3/4");
    EXPECT_TRUE (added->triplets.get());

    EXPECT_EQ (sequence.addTimeSig (TimePosition::fromUnits (1.9), &um), added);
    EXPECT_EQ (sequence.getNumTimeSigs(), 2);

    EXPECT_EQ (sequence.getTimeSigAt (TimePosition::fromUnits (2.5)), added.get());
    EXPECT_EQ (sequence.getTempo (0)->getMatchingTimeSig(), &firstTimeSig());
}

TEST_F (TempoSequenceTest, ShiftingPointsStaysBetweenTheNeighbours)
{
    sequence.addTimeSig (TimePosition::fromUnits (2.0), &um);     // beat 4
    sequence.addTimeSig (TimePosition::fromUnits (2.5), &um);     // beat 5

    // Neighbours 0 and 5 leave room; moving far stops one beat before the next point.
    sequence.shiftTimeSigPoint (1, 10.0, false);
    EXPECT_EQ (sequence.getTimeSig (1)->startBeat.get().inUnits(), 4.0);

    sequence.shiftTimeSigPoint (1, -10.0, false);
    EXPECT_EQ (sequence.getTimeSig (1)->startBeat.get().inUnits(), 1.0);

    sequence.shiftTimeSigPoint (2, 2.4, true);
    EXPECT_EQ (sequence.getTimeSig (2)->startBeat.get().inUnits(), 7.0);

    sequence.insertTempo (BeatPosition::fromUnits (4.0), 100.0, 0.0f, &um);
    sequence.insertTempo (BeatPosition::fromUnits (8.0), 100.0, 0.0f, &um);

    sequence.shiftTempoPoint (1, -10.0, false);
    EXPECT_EQ (sequence.getTempo (1)->startBeat.get().inUnits(), 0.0);
    sequence.shiftTempoPoint (1, 20.0, false);
    EXPECT_EQ (sequence.getTempo (1)->startBeat.get().inUnits(), 8.0);
    sequence.shiftTempoPoint (2, 1.0e12, false);
    EXPECT_EQ (sequence.getTempo (2)->startBeat.get().inUnits(), TempoSequence::maxPointBeat);

    sequence.shiftTempoPoint (0, 1.0, false);
    EXPECT_EQ (firstTempo().startBeat.get().inUnits(), 0.0);
}

TEST_F (TempoSequenceTest, RemappedTempoChangeKeepsTheLoopOnItsBeats)
{
    auto& transport = edit->getTransport();
    transport.setLoopRange ({ TimePosition::fromUnits (2.0), TimePosition::fromUnits (4.0) });

    firstTempo().set ({}, 60.0, 0.0f, true);
    EXPECT_EQ (transport.getLoopRange(), TimeRange (TimePosition::fromUnits (4.0), TimePosition::fromUnits (8.0)));

    firstTempo().set ({}, 120.0, 0.0f, false);
    EXPECT_EQ (transport.getLoopRange(), TimeRange (TimePosition::fromUnits (4.0), TimePosition::fromUnits (8.0)));
}

TEST_F (TempoSequenceTest, RemappedTempoChangeKeepsClipsOnTheirBeats)
{
    edit->ensureNumberOfAudioTracks (1);
    ClipTrack* track = nullptr;

    edit->visitAllTracksRecursive ([&] (Track& t)
    {
        track = dynamic_cast<ClipTrack*> (&t);
        return track == nullptr;
    });

    ASSERT_NE (track, nullptr);

    auto range = [] (double start, double end) { return TimeRange (TimePosition::fromUnits (start), TimePosition::fromUnits (end)); };

    auto* beats = track->insertNewClip (TrackItem::Type::midi, range (2.0, 4.0), nullptr);
    auto* absolute = track->insertNewClip (TrackItem::Type::midi, range (4.0, 6.0), nullptr);
    ASSERT_NE (beats, nullptr);
    ASSERT_NE (absolute, nullptr);
    absolute->state.setProperty (IDs::sync, (int) Clip::syncAbsolute, nullptr);

    firstTempo().set ({}, 60.0, 0.0f, true);

    EXPECT_EQ (beats->getPosition().time, range (4.0, 8.0));
    EXPECT_EQ (absolute->getPosition().time, range (4.0, 6.0));

    firstTempo().set ({}, 120.0, 0.0f, false);
    EXPECT_EQ (beats->getPosition().time, range (4.0, 8.0));
}

TEST_F (TempoSequenceTest, CuttingTimeMovesLaterPointsBack)
{
    sequence.insertTempo (BeatPosition::fromUnits (4.0), 60.0, 1.0f, &um);   // 2 s
    sequence.insertTempo (BeatPosition::fromUnits (12.0), 90.0, 1.0f, &um);  // 10 s
    sequence.addTimeSig (TimePosition::fromUnits (3.0), &um);                // beat 5
    sequence.addTimeSig (TimePosition::fromUnits (12.0), &um);               // beat 15

    // 1 s to 5 s is beats 2 to 7.
    sequence.cutTimeRange ({ TimePosition::fromUnits (1.0), TimePosition::fromUnits (5.0) });

    ASSERT_EQ (sequence.getNumTempos(), 2);
    EXPECT_EQ (sequence.getTempo (1)->startBeat.get().inUnits(), 7.0);
    ASSERT_EQ (sequence.getNumTimeSigs(), 2);
    EXPECT_EQ (sequence.getTimeSig (1)->startBeat.get().inUnits(), 10.0);
}
