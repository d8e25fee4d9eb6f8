#include <gtest/gtest.h>
#include "engine/utilities/ConstrainedCachedValue.h"

#include <cmath>

using quellmark::engine::ConstrainedCachedValue;

namespace
{
    const juce::Identifier valueID ("value");
    const juce::Identifier otherID ("other");

    int roundUpToEven (int v)     { return (v % 2 != 0) ? v + 1 : v; }
}

TEST (ConstrainedCachedValue, EvenSnapAppliesToReadsWritesAndTree)
{
    juce::ValueTree tree ("TEST");
    ConstrainedCachedValue<int> value;
    value.setConstrainer (roundUpToEven);
    value.referTo (tree, valueID, nullptr, 0);

    EXPECT_EQ (value.get(), 0);
    EXPECT_FALSE (tree.hasProperty (valueID));

    const std::pair<int, int> cases[] = { { 1, 2 }, { 2, 2 }, { 17, 18 }, { -3, -2 } };

    for (auto [written, expected] : cases)
    {
        value.setValue (written, nullptr);
        EXPECT_EQ (value.get(), expected) << written;
        EXPECT_EQ ((int) tree[valueID], expected) << written;
    }
}

TEST (ConstrainedCachedValue, ConstrainerChangesTakeEffectOnNextWriteOrRebind)
{
    juce::ValueTree tree ("TEST");
    bool roundUp = true;
    ConstrainedCachedValue<float> value;
    value.setConstrainer ([&roundUp] (float v) { return roundUp ? std::ceil (v) : std::floor (v); });
    value.referTo (tree, valueID, nullptr, 0.0f);

    EXPECT_EQ (value.getDefault(), 0.0f);
    EXPECT_EQ (value.get(), 0.0f);

    value.setValue (1.1f, nullptr);
    EXPECT_EQ (value.get(), 2.0f);
    value.setValue (2.7f, nullptr);
    EXPECT_EQ (value.get(), 3.0f);

    roundUp = false;
    EXPECT_EQ (value.get(), 3.0f);

    value.setValue (2.7f, nullptr);
    EXPECT_EQ (value.get(), 2.0f);
    value.setValue (1.1f, nullptr);
    EXPECT_EQ (value.get(), 1.0f);
    value.setValue (-3.0f, nullptr);
    EXPECT_EQ (value.get(), -3.0f);

    value.referTo (tree, valueID, nullptr, 1.2f);
    EXPECT_EQ (value.getDefault(), 1.0f);
    EXPECT_EQ (value.get(), -3.0f);
}

TEST (ConstrainedCachedValue, SettingConstrainerOnBoundValueRewritesIt)
{
    juce::ValueTree tree ("TEST");
    juce::UndoManager undo;
    ConstrainedCachedValue<int> value;
    value.setConstrainer ([] (int v) { return v; });
    value.referTo (tree, valueID, &undo, 0);
    value.setValue (9, nullptr);

    value.setConstrainer ([] (int v) { return juce::jlimit (0, 5, v); });
    EXPECT_EQ (value.get(), 5);
    EXPECT_EQ ((int) tree[valueID], 5);
    EXPECT_TRUE (undo.canUndo());
}

TEST (ConstrainedCachedValue, WritingTheCachedValueWritesOnlyWhenPropertyIsMissing)
{
    juce::ValueTree tree ("TEST");
    juce::UndoManager undo;
    ConstrainedCachedValue<int> value;
    value.setConstrainer ([] (int v) { return v; });
    value.referTo (tree, valueID, &undo, 4);

    value.setValue (4, &undo);
    EXPECT_TRUE (tree.hasProperty (valueID));
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 1);

    undo.beginNewTransaction();
    value.setValue (4, &undo);
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 0);

    // Undoing the first write removes the property again: the default comes back.
    undo.undo();
    EXPECT_FALSE (tree.hasProperty (valueID));
    EXPECT_EQ (value.get(), 4);
}

TEST (ConstrainedCachedValue, ForeignWritesAreReadConstrainedButNotRewritten)
{
    juce::ValueTree tree ("TEST");
    juce::ValueTree otherTree ("TEST");
    ConstrainedCachedValue<int> value;
    value.setConstrainer ([] (int v) { return juce::jlimit (0, 5, v); });
    value.referTo (tree, valueID, nullptr, 2);

    tree.setProperty (valueID, 7, nullptr);
    EXPECT_EQ (value.get(), 5);
    EXPECT_EQ ((int) tree[valueID], 7);

    tree.setProperty (otherID, 3, nullptr);
    otherTree.setProperty (valueID, 1, nullptr);
    EXPECT_EQ (value.get(), 5);

    tree.removeProperty (valueID, nullptr);
    EXPECT_EQ (value.get(), 2);
}

TEST (ConstrainedCachedValue, UnboundValueOnlyChangesItsCache)
{
    ConstrainedCachedValue<int> value;
    EXPECT_EQ (value.get(), 0);

    value.setConstrainer ([] (int v) { return juce::jlimit (0, 5, v); });
    value.setValue (8, nullptr);
    EXPECT_EQ ((int) value, 5);
}

TEST (ConstrainedCachedValue, RebindingStopsListeningToTheOldTree)
{
    juce::ValueTree first ("TEST"), second ("TEST");
    first.setProperty (valueID, 1, nullptr);
    second.setProperty (valueID, 3, nullptr);

    ConstrainedCachedValue<int> value;
    value.setConstrainer ([] (int v) { return v; });
    value.referTo (first, valueID, nullptr, 0);
    value.referTo (second, valueID, nullptr, 0);
    EXPECT_EQ (value.get(), 3);

    first.setProperty (valueID, 2, nullptr);
    EXPECT_EQ (value.get(), 3);
    second.setProperty (valueID, 4, nullptr);
    EXPECT_EQ (value.get(), 4);
}
