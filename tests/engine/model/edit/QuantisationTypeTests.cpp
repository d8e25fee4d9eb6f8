#include "engine/model/edit/QuantisationType.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    QuantisationType makeQuantisation (const juce::String& type, float amount = 1.0f)
    {
        QuantisationType q;
        q.typeName = type;
        q.amount = amount;
        return q;
    }

    double rounded (const QuantisationType& q, double beat, double adjustment)
    {
        return q.roundBeatToGrid (BeatPosition::fromUnits (beat), adjustment).inUnits();
    }
}

TEST (QuantisationTypeTest, EveryGridNameSelectsItsOwnStep)
{
    const double steps[] = { 0.0, 1.0 / 64, 1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 9,
                             1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 1.0 };
    const auto names = QuantisationType::getQuantiseTypeNames (false);
    ASSERT_EQ (names.size(), 13);
    EXPECT_EQ (names[0], "(none)");
    EXPECT_EQ (names[12], "1 beat");

    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE (names[i]);
        const auto q = makeQuantisation (names[i]);
        EXPECT_EQ (q.getTypeName (false), names[i]);
        EXPECT_EQ (q.isEnabled(), i != 0);

        // Rounding down from just below 1.7 beats lands on the last grid point under it.
        const auto expected = i == 0 ? 1.69 : std::floor (1.69 / steps[i]) * steps[i];
        EXPECT_NEAR (rounded (q, 1.69, 0.0), expected, 1e-12);
    }
}

TEST (QuantisationTypeTest, TypeNamesMatchOnTheirDigitsAndSlashesOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        { "",        "(none)" },
        { "1/2",     "1/2 beat" },
        { "1/2 bar", "1/2 beat" },
        { "1",       "1 beat" },
        { "1/64",    "1/64 beat" },
        { "3/4",     "(none)" },
        { "16th",    "(none)" },
        { "beat",    "(none)" },
    };

    for (auto [type, grid] : cases)
        EXPECT_EQ (makeQuantisation (type).getTypeName (false), grid) << type;
}

TEST (QuantisationTypeTest, RoundsBeatsByGridAmountAndAdjustment)
{
    struct Case { const char* type; float amount; double adjustment; std::vector<double> in, out; };

    const Case cases[] = {
        { "",    1.0f, 0.5, { 0, 0.75, 1.25, 1.75 }, { 0, 0.75, 1.25, 1.75 } },
        { "1/2", 1.0f, 0.5, { 0, 0.75, 1.25, 1.75 }, { 0, 1, 1.5, 2 } },
        { "1",   1.0f, 0.5, { 0, 0.75, 1.25, 1.75 }, { 0, 1, 1, 2 } },
        { "1",   0.5f, 0.5, { 0.75 },                { 0.875 } },
        { "1",   0.0f, 0.5, { 0.75, 1.25 },          { 0.75, 1.25 } },
        { "1",   1.5f, 0.5, { 0.75 },                { 1.125 } },     // beyond 1 overshoots the grid
        { "1/4", 1.0f, 0.0, { 0.3, 0.5 },            { 0.25, 0.5 } },
        { "1/4", 1.0f, 0.9999999999, { 0.3, 0.5 },   { 0.5, 0.5 } },
    };

    for (auto& c : cases)
    {
        const auto q = makeQuantisation (c.type, c.amount);

        for (size_t i = 0; i < c.in.size(); ++i)
            EXPECT_NEAR (rounded (q, c.in[i], c.adjustment), c.out[i], 1e-12)
                << c.type << " amount " << c.amount << " at " << c.in[i];
    }
}

TEST (QuantisationTypeTest, CopiesShareTheirTreeAndFollowItsType)
{
    juce::ValueTree state (IDs::QUANTISATION);
    state.setProperty (IDs::type, "1/4 beat", nullptr);

    QuantisationType original (state, nullptr);
    QuantisationType copy (original);
    QuantisationType assigned;
    assigned = original;

    EXPECT_EQ (copy.state, state);
    EXPECT_EQ (copy.getTypeName (false), "1/4 beat");
    EXPECT_FLOAT_EQ (copy.amount.get(), 1.0f);
    EXPECT_TRUE (copy.quantiseNoteOffs.get());

    copy.typeName = "1/2";
    EXPECT_EQ (original.getTypeName (false), "1/2 beat");
    EXPECT_EQ (assigned.getTypeName (false), "1/2 beat");

    state.setProperty (IDs::type, "", nullptr);
    EXPECT_FALSE (original.isEnabled());
    EXPECT_FALSE (assigned.isEnabled());
}

namespace
{
    struct QuantiseSequenceTest  : public ::testing::Test
    {
        QuantiseSequenceTest()
        {
            edit->getTempoSequence().getTempo (0)->set ({}, 60.0, 1.0f, false);
        }

        /** Two notes, 1.05 - 1.10 s and 1.20 - 1.25 s, quantised on the quarter-beat grid. */
        std::vector<std::pair<double, double>> quantise (bool noteOffs, float amount = 1.0f, double start = 0.0)
        {
            auto q = makeQuantisation ("1/4 beat", amount);
            q.quantiseNoteOffs = noteOffs;

            juce::MidiMessageSequence seq;
            seq.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1.05 - start);
            seq.addEvent (juce::MidiMessage::noteOff (1, 60), 1.10 - start);
            seq.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 1.20 - start);
            seq.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 1.22 - start);
            seq.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 0), 1.25 - start);
            seq.updateMatchedPairs();

            q.applyToSequence (seq, *edit, TimePosition::fromUnits (start));

            std::vector<std::pair<double, double>> notes;

            for (auto* e : seq)
            {
                if (e->message.isNoteOn())
                    notes.push_back ({ e->message.getTimeStamp() + start, e->noteOffObject->message.getTimeStamp() + start });
                else if (e->message.isController())
                {
                    EXPECT_NEAR (e->message.getTimeStamp() + start, 1.22, 1e-9);
                }
            }

            return notes;
        }

        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit = testEngine.createEdit();
    };

    using Notes = std::vector<std::pair<double, double>>;

    void expectNotes (const Notes& actual, const Notes& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());

        for (size_t i = 0; i < actual.size(); ++i)
        {
            EXPECT_NEAR (actual[i].first, expected[i].first, 1e-9) << "note " << i;
            EXPECT_NEAR (actual[i].second, expected[i].second, 1e-9) << "note " << i;
        }
    }
}

TEST_F (QuantiseSequenceTest, NoteOffsArePushedToTheNextGridPointAfterTheirNoteOn)
{
    expectNotes (quantise (true), { { 1.0, 1.25 }, { 1.25, 1.5 } });
    expectNotes (quantise (true, 1.0f, 0.5), { { 1.0, 1.25 }, { 1.25, 1.5 } });
}

TEST_F (QuantiseSequenceTest, WithoutNoteOffQuantisingNotesKeepTheirLength)
{
    expectNotes (quantise (false), { { 1.0, 1.05 }, { 1.25, 1.30 } });
}

TEST_F (QuantiseSequenceTest, NoAmountOrNoGridLeavesTheSequence)
{
    expectNotes (quantise (true, 0.0f), { { 1.05, 1.10 }, { 1.20, 1.25 } });

    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1.05);
    QuantisationType off;
    off.applyToSequence (seq, *edit, {});
    EXPECT_DOUBLE_EQ (seq.getEventTime (0), 1.05);
}

TEST_F (QuantiseSequenceTest, RoundTimeFollowsTheTempoAndCapsTheAmountAtOne)
{
    edit->getTempoSequence().getTempo (0)->set ({}, 120.0, 1.0f, false);

    auto roundedTime = [this] (const QuantisationType& q, double seconds)
    {
        return q.roundTime (TimePosition::fromUnits (seconds), 0.5, *edit).inUnits();
    };

    EXPECT_NEAR (roundedTime (makeQuantisation ("1 beat"), 0.7), 0.5, 1e-9);
    EXPECT_NEAR (roundedTime (makeQuantisation ("1 beat", 0.5f), 0.7), 0.6, 1e-9);
    EXPECT_NEAR (roundedTime (makeQuantisation ("1 beat", 2.0f), 0.7), 0.5, 1e-9);
    EXPECT_NEAR (roundedTime (makeQuantisation (""), 0.7), 0.7, 1e-12);
}
