#include "engine/model/clips/StepClip.h"
#include "engine/model/edit/TempoSequence.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::TestEdit;

namespace
{
    // A step clip over the given seconds (120 bpm: 2 s a bar).
    StepClip& addStepClip (TestEdit& fixture, double start = 0.0, double end = 2.0, double offset = 0.0)
    {
        auto* c = dynamic_cast<StepClip*> (fixture.addClip (start, end, offset, IDs::STEPCLIP));
        EXPECT_NE (c, nullptr);
        return *c;
    }

    struct Event
    {
        double time;
        int status, note, velocity;

        bool operator== (const Event& o) const
        {
            return std::abs (time - o.time) < 1.0e-6 && status == o.status && note == o.note && velocity == o.velocity;
        }
    };

    std::vector<Event> generate (StepClip& c, bool inSeconds = false)
    {
        juce::MidiMessageSequence seq;
        c.generateMidiSequence (seq, inSeconds);

        std::vector<Event> events;

        for (auto* e : seq)
        {
            auto* data = e->message.getRawData();
            events.push_back ({ e->message.getTimeStamp(), data[0], data[1], data[2] });
        }

        return events;
    }

    std::vector<double> noteOnTimes (const std::vector<Event>& events)
    {
        std::vector<double> times;

        for (auto& e : events)
            if ((e.status & 0xf0) == 0x90)
                times.push_back (e.time);

        return times;
    }
}

TEST (StepClip, NewClipHasDrumChannelsOneBarPatternAndOneInstance)
{
    for (int numerator : { 4, 3 })
    {
        TestEdit fixture;
        fixture.edit->getTempoSequence().getTimeSig (0)->numerator = numerator;
        auto& clip = addStepClip (fixture);

        const int notes[] = { 36, 38, 42, 46, 39, 45, 50, 51 };
        const char* names[] = { "Bass Drum 1", "Acoustic Snare", "Closed Hi-Hat", "Open Hi-Hat",
                                "Hand Clap", "Low Tom", "High Tom", "Ride Cymbal 1" };

        ASSERT_EQ (clip.getChannels().size(), 8);

        for (int i = 0; i < 8; ++i)
        {
            auto& ch = *clip.getChannels()[i];
            EXPECT_EQ (ch.noteNumber.get(), notes[i]);
            EXPECT_EQ (ch.name.get(), names[i]);
            EXPECT_EQ (ch.channel.get(), 1);
            EXPECT_EQ (ch.noteVelocity.get(), 96);
        }

        auto patterns = clip.getPatterns();
        ASSERT_EQ (patterns.size(), 1);
        EXPECT_EQ (patterns.getReference (0).getNumNotes(), 4 * numerator);
        EXPECT_DOUBLE_EQ (patterns.getReference (0).getNoteLength(), 0.25);
        EXPECT_EQ (patterns.getReference (0).state.getNumChildren(), 0);
        EXPECT_EQ (clip.state[IDs::sequence].toString(), "0");
        EXPECT_EQ (clip.getPatternSequence().size(), 1);
    }
}

TEST (StepClip, ChannelLimitAndInsertionKeepRowsAligned)
{
    TestEdit fixture;
    auto& clip = addStepClip (fixture);
    auto pattern = clip.getPattern (0);
    pattern.setNote (0, 1, true);
    pattern.setNote (2, 3, true);

    clip.insertNewChannel (2);
    EXPECT_EQ (clip.getChannels().size(), 9);
    EXPECT_EQ (clip.getChannels()[2]->noteNumber.get(), 60);
    EXPECT_FALSE (pattern.getNote (2, 3));
    EXPECT_TRUE (pattern.getNote (3, 3));

    clip.removeChannel (2);
    EXPECT_TRUE (pattern.getNote (2, 3));

    while (clip.getChannels().size() < StepClip::maxNumChannels)
        clip.insertNewChannel (-1);

    EXPECT_TRUE (fixture.ui.infoMessages.isEmpty());
    clip.insertNewChannel (-1);
    EXPECT_EQ (clip.getChannels().size(), 60);
    EXPECT_EQ (fixture.ui.infoMessages, juce::StringArray ("This clip already contains the maximum number of channels!"));
}

TEST (StepClip, RowsAreStoredInTheirTextForms)
{
    TestEdit fixture;
    auto& clip = addStepClip (fixture);
    auto p = clip.getPattern (0);
    auto row = [&p] (int c) { return p.state.getChild (c); };

    p.setNote (0, 0, true);
    p.setNote (0, 2, true);
    EXPECT_EQ (row (0)[IDs::pattern].toString(), "101");
    p.clearChannel (0);
    EXPECT_EQ (row (0)[IDs::pattern].toString(), "0");

    // A step turned on again gets an audible velocity and gate; a step without a
    // stored velocity stays without one.
    row (0).setProperty (IDs::velocities, "100 0", nullptr);
    row (0).setProperty (IDs::gates, "0.5 0", nullptr);
    p.setNote (0, 1, true);
    p.setNote (0, 4, true);
    EXPECT_EQ (row (0)[IDs::velocities].toString(), "100 96");
    EXPECT_EQ (p.getGates (0), juce::Array<double> (0.5, 1.0));

    p.setVelocity (0, 5, 80);
    EXPECT_EQ (row (0)[IDs::velocities].toString(), "100 96 127 127 127 80");
    EXPECT_TRUE (p.getNote (0, 5));

    p.setGate (0, 5, 0.0);
    EXPECT_FALSE (p.getNote (0, 5));
    EXPECT_EQ (p.getGates (0).getLast(), 0.0);

    p.setNote (1, 0, true);
    row (1).setProperty (IDs::gates, "1/3 1/0 x", nullptr);
    const auto gates = p.getGates (1);
    ASSERT_EQ (gates.size(), 3);
    EXPECT_NEAR (gates[0], 1.0 / 3.0, 1.0e-12);
    EXPECT_EQ (gates[1], 0.0);
    EXPECT_EQ (gates[2], 0.0);

    // Out of range steps and channels change nothing.
    const auto before = p.state.createCopy();
    p.setNote (0, p.getNumNotes(), true);
    p.setNote (60, 0, true);
    p.setVelocity (60, 0, 10);
    EXPECT_TRUE (p.state.isEquivalentTo (before));

    p.setChannelEvery (2, 4);
    EXPECT_EQ (row (2)[IDs::pattern].toString(), "1000100010001");
    p.setChannelEvery (2, 0);
    EXPECT_EQ (row (2)[IDs::pattern].toString(), "1000100010001");

    p.shiftChannel (2, true);
    EXPECT_EQ (row (2)[IDs::pattern].toString(), "10001000100010");

    p.clearChannel (3);
    p.setNote (3, 0, true);
    p.shiftChannel (3, false);
    EXPECT_EQ (row (3)[IDs::pattern].toString(), "0");
}

TEST (StepClip, SequenceKeepsMatchingInstancesAndUnusedPatternsGo)
{
    TestEdit fixture;
    auto& clip = addStepClip (fixture);
    clip.insertNewPattern();
    clip.insertNewPattern();

    clip.state.setProperty (IDs::sequence, "0,1,1", nullptr);
    auto first = clip.getPatternSequence()[0];
    auto second = clip.getPatternSequence()[1];
    auto third = clip.getPatternSequence()[2];
    ASSERT_EQ (clip.getPatternSequence().size(), 3);

    clip.state.setProperty (IDs::sequence, "0,2,1", nullptr);
    EXPECT_EQ (clip.getPatternSequence()[0], first);
    EXPECT_NE (clip.getPatternSequence()[1], second);
    EXPECT_EQ (clip.getPatternSequence()[1]->patternIndex, 2);
    EXPECT_EQ (clip.getPatternSequence()[2], third);
    EXPECT_EQ (third->getSequenceIndex(), 2);

    clip.insertPatternInstance (7, 0);      // clamped to the last pattern
    EXPECT_EQ (clip.state[IDs::sequence].toString(), "2,0,2,1");

    clip.state.setProperty (IDs::sequence, "2,0,2", nullptr);
    clip.getPattern (2).setNumNotes (8);
    clip.removeUnusedPatterns();
    EXPECT_EQ (clip.getPatterns().size(), 2);
    EXPECT_EQ (clip.state[IDs::sequence].toString(), "1,0,1");
    EXPECT_EQ (clip.getPattern (1).getNumNotes(), 8);
}

TEST (StepClip, PatternStartsStopAtTheClipEndEvenForEmptyPatterns)
{
    TestEdit fixture;
    auto& clip = addStepClip (fixture, 0.0, 5.0);   // beats 0 to 10

    EXPECT_EQ (clip.getBeatTimesOfPatternStarts(),
               juce::Array<BeatPosition> (BeatPosition::fromUnits (0), BeatPosition::fromUnits (4), BeatPosition::fromUnits (8)));

    // Patterns without steps or of zero-length steps, or no instances at all,
    // still move the slots on, and generate nothing.
    const std::function<void()> degenerate[] =
    {
        [&] { clip.getPattern (0).setNumNotes (0); },
        [&] { clip.getPattern (0).setNumNotes (16); clip.getPattern (0).setNoteLength (0.0); },
        [&] { clip.repeatSequence = true; clip.state.setProperty (IDs::sequence, "", nullptr); },
    };

    clip.getPattern (0).setChannelEvery (0, 1);

    for (auto& makeDegenerate : degenerate)
    {
        makeDegenerate();
        EXPECT_EQ (clip.getBeatTimesOfPatternStarts().size(), 3);
        EXPECT_TRUE (generate (clip).empty());
    }
}

TEST (StepClip, GeneratesNotesVelocitiesAndGates)
{
    struct Case
    {
        const char* what;
        std::function<void (StepClip&, StepClip::Pattern&)> setUp;
        std::vector<Event> expected;
    };

    const Case cases[] =
    {
        { "four on the floor", [] (StepClip&, StepClip::Pattern&) {},
          { { 0, 0x90, 36, 96 }, { 0.25, 0x80, 36, 96 }, { 1, 0x90, 36, 96 }, { 1.25, 0x80, 36, 96 },
            { 2, 0x90, 36, 96 }, { 2.25, 0x80, 36, 96 }, { 3, 0x90, 36, 96 }, { 3.25, 0x80, 36, 96 } } },
        { "step velocity and gate", [] (StepClip&, StepClip::Pattern& p) { p.setChannelEvery (0, 8); p.setVelocity (0, 0, 64); p.setGate (0, 8, 0.5); },
          { { 0, 0x90, 36, 48 }, { 0.25, 0x80, 36, 96 }, { 2, 0x90, 36, 96 }, { 2.125, 0x80, 36, 96 } } },
        { "gate 0 in the list", [] (StepClip&, StepClip::Pattern& p) { p.setChannelEvery (0, 8); p.setGates (0, { 0.0 }); },
          { { 2, 0x90, 36, 96 }, { 2.25, 0x80, 36, 96 } } },
        { "MIDI channel 10", [] (StepClip& c, StepClip::Pattern& p) { p.setChannelEvery (0, 16); c.getChannels()[0]->channel = 10; },
          { { 0, 0x99, 36, 96 }, { 0.25, 0x89, 36, 96 } } },
        { "double speed", [] (StepClip& c, StepClip::Pattern& p) { p.setChannelEvery (0, 16); c.setSpeedRatio (2.0); },
          { { 0, 0x90, 36, 96 }, { 0.125, 0x80, 36, 96 }, { 2, 0x90, 36, 96 }, { 2.125, 0x80, 36, 96 } } },
        { "probabilities 0 and 1", [] (StepClip&, StepClip::Pattern& p) { p.setProbabilities (0, { 0.0f, 1, 1, 1, 1 }); },
          { { 1, 0x90, 36, 96 }, { 1.25, 0x80, 36, 96 }, { 2, 0x90, 36, 96 }, { 2.25, 0x80, 36, 96 },
            { 3, 0x90, 36, 96 }, { 3.25, 0x80, 36, 96 } } },
        { "cut at the clip end", [] (StepClip& c, StepClip::Pattern& p) { p.setChannelEvery (0, 16); p.setGate (0, 12, 1.0); c.setLength (TimeDuration::fromUnits (1.55)); },
          { { 0, 0x90, 36, 96 }, { 0.25, 0x80, 36, 96 }, { 3, 0x90, 36, 96 }, { 3.0999, 0x80, 36, 96 } } },
    };

    for (auto& tc : cases)
    {
        SCOPED_TRACE (tc.what);
        TestEdit fixture;
        auto& clip = addStepClip (fixture);
        auto p = clip.getPattern (0);
        p.setChannelEvery (0, 4);
        tc.setUp (clip, p);

        EXPECT_EQ (generate (clip), tc.expected);
    }
}

TEST (StepClip, GeneratesInSecondsAndFromAnOffsetStart)
{
    TestEdit fixture;
    auto& clip = addStepClip (fixture, 1.0, 3.0);
    clip.getPattern (0).setChannelEvery (0, 4);

    EXPECT_EQ (noteOnTimes (generate (clip, true)), (std::vector<double> { 0, 0.5, 1, 1.5 }));

    // An eighth of a beat into the content: the cut step sounds from the clip start.
    clip.setOffset (TimeDuration::fromUnits (0.0625));
    auto events = generate (clip);
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events[0], (Event { 2.0, 0x90, 36, 96 }));
    EXPECT_NEAR (events[1].time, 2.125, 1.0e-9);
}

TEST (StepClip, SingleInstanceFillsEverySlotWhenNotRepeating)
{
    TestEdit fixture;
    auto& clip = addStepClip (fixture, 0.0, 6.0);   // three bars
    clip.insertNewPattern();
    clip.getPattern (0).setChannelEvery (0, 16);
    clip.getPattern (1).setChannelEvery (1, 16);
    clip.state.setProperty (IDs::sequence, "0,1", nullptr);

    auto notesAt = [&]
    {
        std::vector<int> notes;

        for (auto& e : generate (clip))
            if (e.status == 0x90)
                notes.push_back (e.note);

        return notes;
    };

    EXPECT_EQ (notesAt(), (std::vector<int> { 36, 38, 38 }));
    clip.repeatSequence = true;
    EXPECT_EQ (notesAt(), (std::vector<int> { 36, 38, 36 }));
}
