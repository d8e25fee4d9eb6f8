#include "engine/selection/SelectableClass.h"
#include "engine/selection/SelectableUpdateTimer.h"
#include "tests/engine/selection/SelectionTestObjects.h"

#include <gtest/gtest.h>

namespace quellmark::testing
{
    using engine::Selectable;
    using engine::SelectableClass;
    using engine::SelectableList;

    namespace
    {
        struct Instrument  : public LoggingSelectable      { using LoggingSelectable::LoggingSelectable; };
        struct Synth       : public Instrument             { using Instrument::Instrument; };
        struct Unregistered : public LoggingSelectable     { using LoggingSelectable::LoggingSelectable; };
        struct Counted     : public LoggingSelectable      { using LoggingSelectable::LoggingSelectable; };

        struct SynthClass       : public SelectableClass {};
        struct InstrumentClass  : public SelectableClass {};
        struct ShadowedClass    : public SelectableClass {};
        struct CountedClass     : public SelectableClass {};

        // Registration order is definition order: the derived type comes before its base,
        // and the later instance for Synth never wins.
        SelectableClass::ClassInstance<SynthClass, Synth> synthInstance;
        SelectableClass::ClassInstance<InstrumentClass, Instrument> instrumentInstance;
        SelectableClass::ClassInstance<ShadowedClass, Synth> shadowedInstance;

        // Counts the lookups that reach it, to show when the list's cache is used.
        struct CountingInstance  : public SelectableClass::ClassInstanceBase
        {
            SelectableClass* matchSelectable (Selectable* s) override
            {
                if (dynamic_cast<Counted*> (s) == nullptr)
                    return nullptr;

                ++lookups;
                return &classObject;
            }

            CountedClass classObject;
            int lookups = 0;
        };

        CountingInstance countingInstance;
    }

    TEST (SelectableClass, TheFirstRegisteredMatchWins)
    {
        juce::StringArray log;
        Synth synth (log, "synth");
        Instrument instrument (log, "instrument");
        Unregistered stranger (log, "stranger");

        EXPECT_EQ (SelectableClass::lookUpSelectableClass (&synth), &synthInstance.classObject);
        EXPECT_EQ (SelectableClass::lookUpSelectableClass (&instrument), &instrumentInstance.classObject);
        EXPECT_EQ (SelectableClass::lookUpSelectableClass (&stranger), nullptr);
        EXPECT_EQ (SelectableClass::lookUpSelectableClass (nullptr), nullptr);

        {
            SelectableClass::ClassInstance<ShadowedClass, Unregistered> lateInstance;
            EXPECT_EQ (SelectableClass::lookUpSelectableClass (&stranger), &lateInstance.classObject);
        }

        EXPECT_EQ (SelectableClass::lookUpSelectableClass (&stranger), nullptr) << "an instance leaves the registry as it goes";

        // The base rule: only the very same class object goes with itself.
        EXPECT_TRUE (synthInstance.classObject.canClassesBeSelectedTogether (&synthInstance.classObject));
        EXPECT_FALSE (synthInstance.classObject.canClassesBeSelectedTogether (&instrumentInstance.classObject));
        EXPECT_FALSE (synthInstance.classObject.canClassesBeSelectedTogether (nullptr));
    }

    TEST (SelectableClass, DescribesGroups)
    {
        struct Case
        {
            juce::StringArray descriptions;   // "-" stands for a null entry
            juce::String expected;
        };

        const Case cases[] = {
            { { "Bass" }, "Bass" },
            { {}, "0 Objects" },
            { { "-" }, "1 Objects" },
            { { "Bass", "Drums", "Keys" }, "3 Objects" },
            { { "Clip", "Clip", "Clip" }, "3 Objects of Type: Clip" },
            { { "Clip", "-", "Clip" }, "3 Objects of Type: Clip" },
            { { "Take 123", "Take 123" }, "2 Objects of Type: Take 123" },
        };

        SelectableClass plainClass;

        for (auto& c : cases)
        {
            juce::StringArray log;
            juce::OwnedArray<LoggingSelectable> objects;
            SelectableList list;

            for (auto& d : c.descriptions)
                list.add (d == "-" ? nullptr : objects.add (std::make_unique<LoggingSelectable> (log, d)));

            EXPECT_EQ (plainClass.getDescriptionOfSelectedGroup (list), c.expected) << c.descriptions.joinIntoString (",");
        }
    }

    TEST (SelectableList, CachesClassesUntilItemsAreRemoved)
    {
        juce::StringArray log;
        Counted first (log, "first"), second (log, "second");
        Synth synth (log, "synth");
        SelectableList list;
        list.add (&first);
        list.add (&second);

        countingInstance.lookups = 0;
        EXPECT_EQ (list.getSelectableClass (0), &countingInstance.classObject);
        EXPECT_EQ (list.getSelectableClass (0), &countingInstance.classObject);
        EXPECT_EQ (countingInstance.lookups, 1);

        EXPECT_EQ (list.getSelectableClass (2), nullptr);
        EXPECT_EQ (list.getSelectableClass (-1), nullptr);

        // Appending keeps what is cached.
        list.add (&synth);
        EXPECT_EQ (list.getSelectableClass (2), &synthInstance.classObject);
        EXPECT_EQ (list.getSelectableClass (0), &countingInstance.classObject);
        EXPECT_EQ (countingInstance.lookups, 1);

        // Removing shifts the items, so every index is looked up afresh.
        list.removeAllInstancesOf (&first);
        EXPECT_EQ (list.getSelectableClass (0), &countingInstance.classObject);
        EXPECT_EQ (list.getSelectableClass (1), &synthInstance.classObject);
        EXPECT_EQ (countingInstance.lookups, 2);

        // Copies carry the cache with them.
        auto copy = list;
        EXPECT_EQ (copy.getSelectableClass (0), &countingInstance.classObject);
        EXPECT_EQ (countingInstance.lookups, 2);
    }

    TEST (SelectableList, TellsWhetherAllObjectsAreOfOneType)
    {
        juce::StringArray log;
        Synth synthA (log, "a"), synthB (log, "b");
        Instrument instrument (log, "instrument");

        auto listOf = [] (std::initializer_list<Selectable*> items)
        {
            SelectableList list;

            for (auto* s : items)
                list.add (s);

            return list;
        };

        EXPECT_TRUE (listOf ({}).areAllObjectsOfSameType());
        EXPECT_TRUE (listOf ({ &instrument }).areAllObjectsOfSameType());
        EXPECT_TRUE (listOf ({ &synthA, &synthB }).areAllObjectsOfSameType());
        EXPECT_FALSE (listOf ({ &synthA, &synthB, &instrument }).areAllObjectsOfSameType()) << "a base and a derived type differ";
        EXPECT_FALSE (listOf ({ &synthA, nullptr }).areAllObjectsOfSameType());
    }
}
