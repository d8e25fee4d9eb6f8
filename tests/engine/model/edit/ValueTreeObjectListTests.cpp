#include <gtest/gtest.h>
#include "engine/model/edit/ValueTreeObjectList.h"

using namespace quellmark::engine;

namespace
{
struct Item
{
    explicit Item (const juce::ValueTree& v) : state (v) {}
    juce::ValueTree state;
    juce::String name() const { return state["name"].toString(); }
};

// A list that records what it was told, and refuses children named "null".
struct ItemList : public ValueTreeObjectList<Item, juce::CriticalSection>
{
    explicit ItemList (const juce::ValueTree& v) : ValueTreeObjectList (v) { rebuildObjects(); }
    ~ItemList() override { freeObjects(); }

    bool isSuitableType (const juce::ValueTree& v) const override { return v.hasType ("ITEM"); }

    Item* createNewObject (const juce::ValueTree& v) override
    {
        if (v["name"].toString() == "null")
            return nullptr;

        return owned.add (std::make_unique<Item> (v)).get();
    }

    void deleteObject (Item* o) override
    {
        log.add ("delete " + o->name());

        for (size_t i = 0; i < owned.size(); ++i)
            if (owned[i].get() == o)
                owned.erase (owned.begin() + (long) i);
    }

    void newObjectAdded (Item* o) override       { log.add ("added " + o->name() + " " + names()); }
    void objectRemoved (Item* o) override        { log.add ("removed " + o->name()); }
    void objectOrderChanged() override           { log.add ("order " + names()); }

    juce::String names() const
    {
        juce::StringArray s;

        for (auto* o : objects)
            s.add (o->name());

        return s.joinIntoString (",");
    }

    struct Owned : std::vector<std::unique_ptr<Item>>
    {
        std::unique_ptr<Item>& add (std::unique_ptr<Item> i) { push_back (std::move (i)); return back(); }
    };

    Owned owned;
    juce::StringArray log;
};

juce::ValueTree item (const juce::String& name, const juce::Identifier& type = "ITEM")
{
    return juce::ValueTree (type, { { "name", name } });
}

juce::ValueTree parentWith (std::initializer_list<const char*> names)
{
    juce::ValueTree p ("PARENT");

    for (auto* n : names)
        p.appendChild (item (n), nullptr);

    return p;
}
} // namespace

TEST (ValueTreeObjectList, RebuildMirrorsSuitableChildrenWithoutNotifications)
{
    auto p = parentWith ({ "a", "null", "b" });
    p.addChild (item ("x", "OTHER"), 1, nullptr);

    ItemList list (p);
    EXPECT_EQ (list.names(), "a,b");
    EXPECT_TRUE (list.log.isEmpty());
}

TEST (ValueTreeObjectList, AddedChildrenLandInChildOrder)
{
    struct Case { int index; const char* name; const char* expected; };

    const Case cases[] = {
        { -1, "d", "a,b,c,d" },
        { 0, "d", "d,a,b,c" },
        { 1, "d", "a,d,b,c" },
        { 2, "d", "a,b,d,c" },
    };

    for (const auto& c : cases)
    {
        auto p = parentWith ({ "a", "b", "c" });
        ItemList list (p);
        p.addChild (item (c.name), c.index, nullptr);

        EXPECT_EQ (list.names(), c.expected) << c.index;
        EXPECT_EQ (list.log, juce::StringArray (juce::String ("added d ") + c.expected)) << c.index;
    }
}

TEST (ValueTreeObjectList, InsertionSkipsChildrenWithoutObjects)
{
    auto p = parentWith ({ "a", "null", "b", "c" });
    ItemList list (p);

    p.addChild (item ("null"), 0, nullptr);
    EXPECT_TRUE (list.log.isEmpty());

    p.addChild (item ("e"), 3, nullptr);
    p.addChild (item ("f"), 1, nullptr);
    EXPECT_EQ (list.names(), "f,a,e,b,c");
}

TEST (ValueTreeObjectList, GrandchildrenAndPropertiesAreIgnored)
{
    auto p = parentWith ({ "a", "b" });
    ItemList list (p);

    p.getChild (0).appendChild (item ("g"), nullptr);
    p.getChild (1).setProperty ("name", "renamed", nullptr);

    EXPECT_EQ (list.objects.size(), 2);
    EXPECT_TRUE (list.log.isEmpty());
}

TEST (ValueTreeObjectList, RemovingChildrenRemovesTheirObjectsOnly)
{
    auto p = parentWith ({ "a", "null", "b" });
    p.appendChild (item ("x", "OTHER"), nullptr);
    ItemList list (p);

    p.removeChild (3, nullptr);
    p.removeChild (1, nullptr);
    EXPECT_TRUE (list.log.isEmpty());

    p.removeChild (0, nullptr);
    EXPECT_EQ (list.names(), "b");
    EXPECT_EQ (list.log, juce::StringArray ({ "removed a", "delete a" }));
    EXPECT_EQ (list.owned.size(), 1u);
}

TEST (ValueTreeObjectList, MovesAndUndoFollowTheTree)
{
    juce::UndoManager um;
    auto p = parentWith ({ "a", "b", "c" });
    ItemList list (p);

    p.moveChild (0, 2, &um);
    EXPECT_EQ (list.names(), "b,c,a");
    EXPECT_EQ (list.log, juce::StringArray ("order b,c,a"));

    um.beginNewTransaction();
    p.removeChild (1, &um);
    EXPECT_EQ (list.names(), "b,a");

    um.undo();
    EXPECT_EQ (list.names(), "b,c,a");
    um.undo();
    EXPECT_EQ (list.names(), "a,b,c");
}

TEST (ValueTreeObjectList, FreeDeletesLastToFirstAndStopsListening)
{
    auto p = parentWith ({ "a", "b", "c" });
    ItemList list (p);

    list.freeObjects();
    EXPECT_EQ (list.log, juce::StringArray ({ "delete c", "delete b", "delete a" }));

    p.appendChild (item ("d"), nullptr);
    EXPECT_TRUE (list.objects.isEmpty());
}

TEST (ValueTreeObjectList, CompareElementsUsesChildPositions)
{
    auto p = parentWith ({ "a", "b" });
    ItemList list (p);
    Item stray (item ("stray"));

    EXPECT_LT (list.compareElements (list.objects[0], list.objects[1]), 0);
    EXPECT_EQ (list.compareElements (&stray, list.objects[0]), -1);
}
