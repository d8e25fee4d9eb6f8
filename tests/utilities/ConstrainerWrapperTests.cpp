#include <gtest/gtest.h>
#include "utilities/ConstrainerWrapper.h"
#include "utilities/RangeConstrainer.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
    using namespace quellmark_utilities;

    const juce::Identifier valueID ("value");

    using ClampedInt = ConstrainerWrapper<int, RangeConstrainer<int, 0, 42>>;
    using ClampedDouble = ConstrainerWrapper<double, RangeConstrainer<double, -1, 1>>;
}

TEST (ConstrainerWrapper, IntCachedValueClampsWritesAndStoresTheClampedValue)
{
    juce::ValueTree tree ("TEST");
    juce::CachedValue<ClampedInt> value (tree, valueID, nullptr);

    const std::pair<int, int> cases[] = { { 42, 42 }, { 43, 42 }, { -1, 0 }, { 7, 7 } };

    for (auto [written, expected] : cases)
    {
        value = written;
        EXPECT_EQ (value.get(), expected) << written;
        EXPECT_EQ ((int) tree[valueID], expected) << written;
    }
}

TEST (ConstrainerWrapper, DoubleCachedValueReadsDefaultAndClampsBothEnds)
{
    juce::ValueTree tree ("TEST");
    juce::CachedValue<ClampedDouble> value;
    value.referTo (tree, valueID, nullptr, 0.0);

    EXPECT_EQ ((double) value.get(), 0.0);
    EXPECT_FALSE (tree.hasProperty (valueID));

    const std::pair<double, double> cases[] = { { -1.0, -1.0 }, { -2.0, -1.0 }, { 1.0, 1.0 }, { 2.0, 1.0 }, { 0.25, 0.25 } };

    for (auto [written, expected] : cases)
    {
        value = written;
        EXPECT_EQ ((double) value.get(), expected) << written;
        EXPECT_EQ ((double) tree[valueID], expected) << written;
    }
}

TEST (ConstrainerWrapper, DefaultAndForeignWritesAreConstrained)
{
    juce::ValueTree tree ("TEST");
    juce::CachedValue<ClampedInt> value;
    value.referTo (tree, valueID, nullptr, 100);
    EXPECT_EQ (value.getDefault(), 42);
    EXPECT_EQ (value.get(), 42);

    tree.setProperty (valueID, -5, nullptr);
    EXPECT_EQ (value.get(), 0);
    EXPECT_EQ ((int) tree[valueID], -5);
}

TEST (ConstrainerWrapper, WritingAnEquivalentValueAddsNoUndoStep)
{
    juce::ValueTree tree ("TEST");
    juce::UndoManager undo;
    juce::CachedValue<ClampedInt> value (tree, valueID, &undo);

    value = 50;
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 1);

    undo.beginNewTransaction();
    value = 60; // clamps to the 42 already held
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 0);
}
