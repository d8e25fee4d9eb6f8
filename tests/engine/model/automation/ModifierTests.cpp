#include "engine/model/automation/Modifier.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quellmark::engine;

namespace
{
    struct TestModifier  : public Modifier
    {
        TestModifier (Edit& e)  : Modifier (e, juce::ValueTree ("LFO")) {}

        juce::String getSelectableDescription() override    { return "Test modifier"; }
        void changed() override                             { ++changes; Modifier::changed(); }

        void initialise (double rate, int) override         { initialisedRates.add (rate); }
        void deinitialise() override                        { ++deinitialisations; }

        juce::Array<double> initialisedRates;
        int deinitialisations = 0, changes = 0;
    };
}

TEST (Modifier, TheValueHistoryIsSizedByTheFirstPreparationUntilItIsUndone)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();
    Modifier::Ptr m (new TestModifier (*edit));
    auto& modifier = static_cast<TestModifier&> (*m);

    EXPECT_EQ (modifier.getHistoryCapacity(), 1);
    EXPECT_TRUE (modifier.getValueHistory().empty());

    modifier.baseClassInitialise (44100.0, 512);
    EXPECT_EQ (modifier.getValueHistory().size(), 132300u);
    EXPECT_EQ (modifier.getHistoryCapacity(), 516);

    // Prepared again while still prepared: nothing is made anew.
    modifier.baseClassInitialise (48000.0, 256);
    EXPECT_EQ (modifier.getValueHistory().size(), 132300u);
    EXPECT_EQ (modifier.getHistoryCapacity(), 516);
    EXPECT_EQ (modifier.initialisedRates, juce::Array<double> ({ 44100.0 }));

    modifier.baseClassDeinitialise();
    EXPECT_EQ (modifier.deinitialisations, 0);
    modifier.baseClassDeinitialise();
    EXPECT_EQ (modifier.deinitialisations, 1);

    modifier.baseClassInitialise (48000.0, 512);
    EXPECT_EQ (modifier.getValueHistory().size(), 144000u);
    EXPECT_EQ (modifier.getHistoryCapacity(), 562);
    EXPECT_EQ (modifier.getSampleRate(), 48000.0);
}

TEST (Modifier, QueuedValuesRampIntoTheHistoryAndAFullQueueDropsTheRest)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();
    Modifier::Ptr m (new TestModifier (*edit));

    m->baseClassInitialise (1000.0, 100);     // 3000 samples, a queue of 60 values
    ASSERT_EQ (m->getHistoryCapacity(), 60);

    m->storeValueInHistory (1.0f, 4);
    m->storeValueInHistory (1.0f, 2);

    auto history = m->getValueHistory();
    ASSERT_EQ (history.size(), 3000u);
    const std::vector<float> tail (history.end() - 7, history.end());
    EXPECT_EQ (tail, (std::vector<float> { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f }));

    for (int i = 0; i < 100; ++i)
        m->storeValueInHistory (-1.0f, 10);

    history = m->getValueHistory();
    const auto written = std::count (history.begin(), history.end(), -1.0f);
    EXPECT_EQ (written, 59 * 10 + 1) << "60 values fit; the first ramps down from 1 and reaches -1 at its end";
}

TEST (Modifier, ABurstOfSettingChangesGivesOneChangeNotice)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();
    Modifier::Ptr m (new TestModifier (*edit));
    auto& modifier = static_cast<TestModifier&> (*m);

    for (auto* name : { "rate", "depth", "phase", "offset", "wave" })
        modifier.state.setProperty (name, 0.5, nullptr);

    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return modifier.changes > 0; }));
    quellmark::testing::runDispatchLoopFor (150);
    EXPECT_EQ (modifier.changes, 1);
}
