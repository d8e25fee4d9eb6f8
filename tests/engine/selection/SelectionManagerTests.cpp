#include "engine/selection/Clipboard.h"
#include "engine/selection/SelectableClass.h"
#include "engine/selection/SelectableUpdateTimer.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestEngine.h"
#include "tests/engine/selection/SelectionTestObjects.h"

#include <gtest/gtest.h>

namespace quellmark::testing
{
    using engine::Clipboard;
    using engine::Selectable;
    using engine::SelectableClass;
    using engine::SelectableList;
    using engine::SelectionManager;

    namespace
    {
        struct Note      : public LoggingSelectable  { using LoggingSelectable::LoggingSelectable; };
        struct Marker    : public LoggingSelectable  { using LoggingSelectable::LoggingSelectable; };
        struct Loose     : public LoggingSelectable  { using LoggingSelectable::LoggingSelectable; };

        struct CopiedNotes  : public Clipboard::ContentType
        {
            explicit CopiedNotes (int n) : numNotes (n) {}
            const int numNotes;
        };

        /** Records the calls that the manager routes to it; each may be given a hook. */
        struct NoteClass  : public SelectableClass
        {
            bool canObjectsBeSelectedAtTheSameTime (Selectable* a, Selectable* b) override
            {
                return onCanSelectTogether != nullptr ? onCanSelectTogether (a, b) : true;
            }

            void addClipboardEntriesFor (engine::AddClipboardEntryParams& p) override
            {
                if (copiesSomething)
                    p.clipboard.setContent (std::make_unique<CopiedNotes> (p.items.size()));
            }

            bool canCutSelected (const SelectableList&) override    { return cutAllowed; }

            void deleteSelected (const SelectableList& items, bool partOfCut) override
            {
                deletions.add (juce::String (items.size()) + (partOfCut ? " cut" : " deleted"));

                if (onDelete != nullptr)
                    onDelete (items);
            }

            void selectOtherObjects (const engine::SelectOtherObjectsParams& p) override
            {
                lastRelationship = p.relationship;
                lastKeepOld = p.keepOldSelection;
                lastManager = &p.selectionManager;
            }

            void reset()
            {
                onCanSelectTogether = nullptr;
                onDelete = nullptr;
                copiesSomething = cutAllowed = true;
                deletions.clear();
                lastRelationship = -1;
                lastKeepOld = false;
                lastManager = nullptr;
            }

            std::function<bool (Selectable*, Selectable*)> onCanSelectTogether;
            std::function<void (const SelectableList&)> onDelete;
            bool copiesSomething = true, cutAllowed = true;
            juce::StringArray deletions;
            int lastRelationship = -1;
            bool lastKeepOld = false;
            SelectionManager* lastManager = nullptr;
        };

        struct MarkerClass  : public SelectableClass {};

        SelectableClass::ClassInstance<NoteClass, Note> noteInstance;
        SelectableClass::ClassInstance<MarkerClass, Marker> markerInstance;
    }

    class SelectionManagerTest  : public ::testing::Test
    {
    public:
        void SetUp() override
        {
            noteInstance.classObject.reset();
            Clipboard::getInstance()->clear();
        }

        void TearDown() override
        {
            managers.clear();
        }

        SelectionManager& makeManager()
        {
            return *managers.add (std::make_unique<SelectionManager> (engine));
        }

        template <typename Type = Note>
        Type& make (const juce::String& name)
        {
            auto* o = objects.add (std::make_unique<Type> (log, name));
            return *static_cast<Type*> (o);
        }

        void destroy (LoggingSelectable& o)    { objects.removeObject (&o); }

        static juce::StringArray names (SelectionManager& sm)
        {
            juce::StringArray result;

            for (auto* s : sm.getSelectedObjects())
                result.add (s->getSelectableDescription());

            return result;
        }

        NoteClass& noteClass = noteInstance.classObject;
        TestEngine testEngine { "selection" };
        engine::Engine& engine = testEngine.engine;
        juce::StringArray log;
        juce::OwnedArray<LoggingSelectable> objects;   // outlive the managers (destroyed later)
        juce::OwnedArray<SelectionManager> managers;
    };

    TEST_F (SelectionManagerTest, SelectingReplacesOrAddsAndTellsTheObjects)
    {
        auto& sm = makeManager();
        auto& a = make ("a");
        auto& b = make ("b");
        auto& c = make ("c");

        sm.select (&a);
        sm.select (&b);
        EXPECT_EQ (names (sm), juce::StringArray ("b"));
        EXPECT_EQ (log, juce::StringArray ("a selected", "a deselected", "b selected"));

        // The only selected object again: nothing at all.
        log.clear();
        auto count = sm.getChangeCount();
        sm.select (&b);
        EXPECT_TRUE (log.isEmpty());
        EXPECT_EQ (sm.getChangeCount(), count);

        sm.select (&a, true);
        sm.select (&c, true);
        sm.select (&c, true);
        EXPECT_EQ (names (sm), juce::StringArray ("b", "a", "c"));

        // An already-selected object without the add flag: the others go one by one, last first.
        log.clear();
        count = sm.getChangeCount();
        sm.select (&a);
        EXPECT_EQ (names (sm), juce::StringArray ("a"));
        EXPECT_EQ (log, juce::StringArray ("c deselected", "b deselected"));
        EXPECT_EQ (sm.getChangeCount(), count + 2);

        EXPECT_EQ (sm.getSelectedObject (0), &a);
        EXPECT_EQ (sm.getSelectedObject (1), nullptr);
        EXPECT_EQ (sm.getSelectedObject (-1), nullptr);

        sm.deselect (&a);
        EXPECT_EQ (sm.getNumObjectsSelected(), 0);
        EXPECT_EQ (log.strings.getLast(), "a deselected");

        // Clearing an empty selection tells nobody and sends nothing.
        log.clear();
        count = sm.getChangeCount();
        sm.deselectAll();
        EXPECT_TRUE (log.isEmpty());
        EXPECT_EQ (sm.getChangeCount(), count);
    }

    TEST_F (SelectionManagerTest, ClassesDecideWhatGoesTogether)
    {
        struct Case
        {
            const char* name;
            std::function<juce::StringArray (SelectionManagerTest&, SelectionManager&)> run;
            juce::StringArray expected;
        };

        const Case cases[] = {
            { "same class stays together",
              [] (auto& t, auto& sm) { sm.select (&t.make ("n1")); sm.select (&t.make ("n2"), true); return names (sm); },
              { "n1", "n2" } },
            { "another class clears the selection",
              [] (auto& t, auto& sm) { sm.select (&t.make ("n1")); sm.select (&t.template make<Marker> ("m1"), true); return names (sm); },
              { "m1" } },
            { "an object without a class joins nothing classed",
              [] (auto& t, auto& sm) { sm.select (&t.make ("n1")); sm.select (&t.template make<Loose> ("l1"), true); return names (sm); },
              { "l1" } },
            { "a selected object without a class never blocks",
              [] (auto& t, auto& sm) { sm.select (&t.template make<Loose> ("l1")); sm.select (&t.make ("n1"), true); return names (sm); },
              { "l1", "n1" } },
            { "the class may refuse the pair of objects",
              [] (auto& t, auto& sm)
              {
                  t.noteClass.onCanSelectTogether = [] (Selectable* a, Selectable* b) { return a->getSelectableDescription() != "n1" || b->getSelectableDescription() != "n3"; };
                  sm.select (&t.make ("n1"));
                  sm.select (&t.make ("n2"), true);
                  sm.select (&t.make ("n3"), true);
                  return names (sm);
              },
              { "n3" } },
        };

        for (auto& c : cases)
        {
            noteClass.reset();
            auto& sm = makeManager();
            EXPECT_EQ (c.run (*this, sm), c.expected) << c.name;
        }
    }

    TEST_F (SelectionManagerTest, StaleAndDeletedObjectsLeaveEverySelection)
    {
        auto& first = makeManager();
        auto& second = makeManager();
        auto& kept = make ("kept");
        auto& polite = make ("polite");
        auto* careless = objects.add (std::make_unique<Note> (log, "careless", false));

        for (auto* sm : { &first, &second })
        {
            sm->select (&kept);
            sm->select (&polite, true);
            sm->select (careless, true);
        }

        const auto count = second.getChangeCount();
        destroy (polite);
        objects.removeObject (careless);

        for (auto* sm : { &first, &second })
            EXPECT_EQ (names (*sm), juce::StringArray ("kept"));

        EXPECT_EQ (second.getChangeCount(), count + 2);

        // A pointer to an object that is gone is never selected.
        Selectable* stale = careless;
        first.select (stale, true);
        EXPECT_EQ (names (first), juce::StringArray ("kept"));

        // Destroying a manager tells its objects nothing.
        log.clear();
        managers.removeObject (&first);
        EXPECT_TRUE (log.isEmpty());
        kept.changed();
        runDispatchLoopFor (20);
        EXPECT_EQ (names (second), juce::StringArray ("kept"));
    }

    TEST_F (SelectionManagerTest, SelectOnlyAndRebuildingSelections)
    {
        auto& sm = makeManager();
        auto& other = makeManager();
        auto& a = make ("a");
        auto& b = make ("b");
        sm.select (&a);
        sm.select (&b, true);

        SelectableList sameOrder, reversed;
        sameOrder.add (&a);
        sameOrder.add (&b);
        reversed.add (&b);
        reversed.add (nullptr);
        reversed.add (&a);

        log.clear();
        sm.selectOnly (sameOrder);
        EXPECT_TRUE (log.isEmpty());

        sm.selectOnly (reversed);
        EXPECT_EQ (names (sm), juce::StringArray ("b", "a"));
        EXPECT_EQ (log, juce::StringArray ("a deselected", "b deselected", "b selected", "a selected"));

        {
            const SelectionManager::ScopedSelectionState saved (sm);
            sm.select (&a);
        }

        EXPECT_EQ (names (sm), juce::StringArray ("b", "a"));

        // Refreshes reach only the managers that show the object.
        log.clear();
        const auto otherCount = other.getChangeCount();
        const auto count = sm.getChangeCount();
        SelectionManager::refreshAllPropertyPanelsShowing (nullptr);
        SelectionManager::notifyManagersShowing (&a);
        EXPECT_EQ (sm.getChangeCount(), count + 1);
        EXPECT_EQ (other.getChangeCount(), otherCount);
        EXPECT_TRUE (log.isEmpty());

        SelectionManager::refreshAllPropertyPanelsShowing (&a);
        EXPECT_EQ (names (sm), juce::StringArray ("b", "a"));
        EXPECT_EQ (log, juce::StringArray ("b deselected", "a deselected", "b selected", "a selected"));
        EXPECT_EQ (other.getChangeCount(), otherCount);
    }

    TEST_F (SelectionManagerTest, ChangeMessagesReachListenersAsynchronously)
    {
        struct Counter  : public juce::ChangeListener
        {
            void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++calls; }
            int calls = 0;
        };

        auto& sm = makeManager();
        Counter counter;
        sm.addChangeListener (&counter);

        sm.select (&make ("a"));
        sm.select (&make ("b"), true);
        EXPECT_EQ (counter.calls, 0);
        EXPECT_TRUE (runDispatchLoopUntil ([&] { return counter.calls > 0; }));
        runDispatchLoopFor (20);
        EXPECT_EQ (counter.calls, 1) << "coalesced";

        sm.removeChangeListener (&counter);
    }

    TEST_F (SelectionManagerTest, CopyCutAndDeleteGoToTheFirstObjectsClass)
    {
        auto& sm = makeManager();
        auto* clipboard = Clipboard::getInstance();

        // Nothing selected, or a first object without a class: nothing happens.
        EXPECT_FALSE (sm.copySelected());
        sm.select (&make<Loose> ("loose"));
        clipboard->setContent (std::make_unique<CopiedNotes> (7));
        EXPECT_FALSE (sm.copySelected());
        EXPECT_FALSE (sm.cutSelected());
        EXPECT_TRUE (clipboard->hasContent());

        sm.select (&make ("n1"));
        sm.select (&make ("n2"), true);

        noteClass.cutAllowed = false;
        EXPECT_FALSE (sm.cutSelected());
        EXPECT_EQ (dynamic_cast<const CopiedNotes*> (clipboard->getContent())->numNotes, 7) << "a refused cut leaves the clipboard";
        EXPECT_TRUE (noteClass.deletions.isEmpty());

        noteClass.cutAllowed = true;
        noteClass.copiesSomething = false;
        EXPECT_FALSE (sm.cutSelected());
        EXPECT_FALSE (clipboard->hasContent()) << "the copy cleared the clipboard first";
        EXPECT_TRUE (noteClass.deletions.isEmpty());

        noteClass.copiesSomething = true;
        EXPECT_TRUE (sm.copySelected());
        EXPECT_EQ (dynamic_cast<const CopiedNotes*> (clipboard->getContent())->numNotes, 2);

        sm.deleteSelected();
        EXPECT_TRUE (sm.cutSelected());
        EXPECT_EQ (noteClass.deletions, juce::StringArray ("2 deleted", "2 cut"));

        sm.editViewID = 4;
        sm.selectOtherObjects (3, true);
        EXPECT_EQ (noteClass.lastRelationship, 3);
        EXPECT_TRUE (noteClass.lastKeepOld);
        EXPECT_EQ (noteClass.lastManager, &sm);
    }

    TEST_F (SelectionManagerTest, CallbacksMayReenterTheManager)
    {
        auto& sm = makeManager();
        auto& n1 = make ("n1");
        auto& n2 = make ("n2");
        auto& n3 = make ("n3");
        auto& buddy = make ("buddy");

        // A class that asks the manager while it is being asked.
        int seenWhileAsking = -1;
        noteClass.onCanSelectTogether = [&] (Selectable*, Selectable*) { seenWhileAsking = sm.getNumObjectsSelected(); return true; };

        // An object that brings a buddy along when it is selected.
        n1.onStatusChanged = [&] (bool isNow) { if (isNow) sm.select (&buddy, true); };

        sm.select (&n1);
        sm.select (&n2, true);
        EXPECT_EQ (names (sm), juce::StringArray ("n1", "buddy", "n2"));
        EXPECT_EQ (seenWhileAsking, 2);

        // A cut whose class deletes the objects: each deletion deselects them from this
        // same manager while the cut still holds its lock.
        noteClass.onDelete = [this] (const SelectableList& items)
        {
            for (auto* s : items)
                destroy (*static_cast<LoggingSelectable*> (s));
        };

        EXPECT_TRUE (sm.cutSelected());
        EXPECT_EQ (sm.getNumObjectsSelected(), 0);

        // Clearing while one object's callback deletes another that is still selected.
        auto& victim = make ("victim");
        n3.onStatusChanged = [&] (bool isNow) { if (! isNow) destroy (victim); };
        sm.select (&n3);
        sm.select (&victim, true);
        sm.deselectAll();
        EXPECT_EQ (sm.getNumObjectsSelected(), 0);
        EXPECT_TRUE (log.contains ("victim about to be deleted"));
    }

    TEST_F (SelectionManagerTest, FindsTheManagerOfTheNearestOwningParent)
    {
        struct Owner  : public juce::Component, public SelectionManager::ComponentWithSelectionManager
        {
            explicit Owner (SelectionManager& m) : manager (m) {}
            SelectionManager* getSelectionManager() override   { return &manager; }
            SelectionManager& manager;
        };

        auto& sm = makeManager();
        juce::Component top, child, grandChild;
        Owner owner (sm);

        top.addChildComponent (owner);
        owner.addChildComponent (child);
        child.addChildComponent (grandChild);

        EXPECT_EQ (SelectionManager::findSelectionManager (grandChild), &sm);
        EXPECT_EQ (SelectionManager::findSelectionManager (child), &sm);
        EXPECT_EQ (SelectionManager::findSelectionManager (owner), nullptr) << "the component itself is not asked";
        EXPECT_EQ (SelectionManager::findSelectionManager (top), nullptr);
    }
}
