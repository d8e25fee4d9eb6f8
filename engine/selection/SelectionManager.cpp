#include "engine/selection/SelectionManager.h"
#include "engine/selection/Clipboard.h"
#include "engine/selection/SelectableClass.h"
#include "engine/selection/SelectableUpdateTimer.h"

namespace quellmark::engine
{
    namespace
    {
        // Touched on the message thread only. Loops over it re-read its size after every
        // step, since a step may create or destroy managers.
        juce::Array<SelectionManager*>& getLiveManagers()
        {
            static juce::Array<SelectionManager*> managers;
            return managers;
        }

        template <typename Function>
        void forEachLiveManager (Function&& f)
        {
            auto& managers = getLiveManagers();

            for (int i = 0; i < managers.size(); ++i)
                f (*managers.getUnchecked (i));
        }
    }

    SelectionManager::SelectionManager (Engine& e)
        : engine (e)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        getLiveManagers().add (this);
    }

    SelectionManager::~SelectionManager()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        {
            const juce::ScopedLock sl (lock);

            // Everything still in the selection is alive: deleted objects leave every
            // selection as they go.
            for (auto* s : selected)
                if (s != nullptr)
                    s->removeSelectableListener (this);

            selected.clear();
        }

        getLiveManagers().removeAllInstancesOf (this);
        removeAllChangeListeners();
    }

    juce::Array<SelectionManager*> SelectionManager::getAllSelectionManagers()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        return getLiveManagers();
    }

    Edit* SelectionManager::getEdit() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        return editBeingEdited != nullptr ? editObject : nullptr;
    }

    //==============================================================================
    void SelectionManager::select (Selectable* object, bool addToCurrentSelection)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (lock);

        if (object == nullptr || ! SelectableUpdateTimer::isSelectableValid (object))
        {
            selected.removeAllInstancesOf (object);
            return;
        }

        if (selected.contains (object))
        {
            if (! addToCurrentSelection)
            {
                // Callbacks may shrink the selection as we go, hence the bounds check.
                for (int i = selected.size(); --i >= 0;)
                    if (i < selected.size() && selected[i] != object)
                        deselect (selected[i]);
            }

            return;
        }

        if (addToCurrentSelection)
        {
            auto* newClass = SelectableClass::lookUpSelectableClass (object);

            for (int i = 0; i < selected.size(); ++i)
            {
                if (auto* selectedClass = selected.getSelectableClass (i))
                {
                    if (! (selectedClass->canClassesBeSelectedTogether (newClass)
                            && selectedClass->canObjectsBeSelectedAtTheSameTime (selected[i], object)))
                    {
                        deselectAll();
                        break;
                    }
                }
            }
        }
        else
        {
            deselectAll();
        }

        selected.add (object);
        object->selectionStatusChanged (true);
        refreshPropertyPanel();

        // The object may have left the selection again in its callback; listening to it
        // then would leave a stale listener behind when this manager goes.
        if (selected.contains (object))
            object->addSelectableListener (this);
    }

    void SelectionManager::selectOnly (const SelectableList& list)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (getSelectedObjects().hasSameItems (list))
            return;

        deselectAll();

        for (auto* s : list)
            if (s != nullptr)
                select (s, true);
    }

    void SelectionManager::deselect (Selectable* object)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (lock);

        if (object == nullptr || ! selected.contains (object))
            return;

        object->removeSelectableListener (this);
        selected.removeAllInstancesOf (object);
        object->selectionStatusChanged (false);
        refreshPropertyPanel();
    }

    void SelectionManager::deselectAll()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (lock);

        if (selected.isEmpty())
            return;

        juce::Array<juce::WeakReference<Selectable>> wasSelected;

        for (auto* s : selected)
            wasSelected.add (s);

        for (auto& ref : wasSelected)
            if (auto* s = ref.get())
                s->selectionStatusChanged (false);

        for (auto& ref : wasSelected)
            if (auto* s = ref.get())
                s->removeSelectableListener (this);

        // Anything a callback selected meanwhile goes as well; it must not keep us as
        // its listener once it is no longer in the selection.
        for (auto* s : selected)
            if (s != nullptr)
                s->removeSelectableListener (this);

        selected.clear();
        refreshPropertyPanel();
    }

    int SelectionManager::getNumObjectsSelected() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (lock);
        return selected.size();
    }

    bool SelectionManager::isSelected (const Selectable* s) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (lock);
        return s != nullptr && selected.contains (s);
    }

    Selectable* SelectionManager::getSelectedObject (int index) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (lock);
        return selected[index];
    }

    SelectableList SelectionManager::getSelectedObjects() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (lock);
        return selected;
    }

    void SelectionManager::refreshPropertyPanel()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        ++changeCount;
        sendChangeMessage();
    }

    //==============================================================================
    void SelectionManager::selectableObjectChanged (Selectable*)
    {
        JUCE_ASSERT_MESSAGE_THREAD
    }

    void SelectionManager::selectableObjectAboutToBeDeleted (Selectable* object)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (lock);

        if (object != nullptr && selected.contains (object))
        {
            selected.removeAllInstancesOf (object);
            refreshPropertyPanel();
        }
    }

    //==============================================================================
    SelectableClass* SelectionManager::getFirstSelectedObjectClass() const
    {
        return SelectableClass::lookUpSelectableClass (selected[0]);
    }

    bool SelectionManager::copySelected()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (lock);

        auto* cls = getFirstSelectedObjectClass();
        auto* clipboard = Clipboard::getInstance();

        if (cls == nullptr || clipboard == nullptr)
            return false;

        AddClipboardEntryParams params { selected, nullptr, -1, *clipboard };

        if (editViewID != -1)
        {
            params.edit = getEdit();
            params.editViewID = editViewID;
        }

        clipboard->clear();
        cls->addClipboardEntriesFor (params);
        return clipboard->hasContent();
    }

    bool SelectionManager::cutSelected()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (lock);

        auto* cls = getFirstSelectedObjectClass();

        if (cls == nullptr)
            return false;

        const auto toCut = selected;

        if (cls->canCutSelected (toCut) && copySelected())
        {
            cls->deleteSelected (toCut, true);
            return true;
        }

        return false;
    }

    void SelectionManager::deleteSelected()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (lock);

        if (auto* cls = getFirstSelectedObjectClass())
            cls->deleteSelected (SelectableList (selected), false);
    }

    void SelectionManager::selectOtherObjects (int relationship, bool keepOldSelection)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (lock);

        if (auto* cls = getFirstSelectedObjectClass())
            cls->selectOtherObjects ({ *this, selected, relationship, keepOldSelection, editViewID });
    }

    void SelectionManager::keepSelectedObjectsOnScreen()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (lock);

        if (auto* cls = getFirstSelectedObjectClass())
            cls->keepSelectedObjectOnScreen (SelectableList (selected));
    }

    //==============================================================================
    SelectionManager* SelectionManager::findSelectionManager (const juce::Component& c)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
            if (auto* owner = dynamic_cast<ComponentWithSelectionManager*> (p))
                return owner->getSelectionManager();

        return nullptr;
    }

    void SelectionManager::refreshAllPropertyPanels()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        forEachLiveManager ([] (SelectionManager& sm) { sm.refreshPropertyPanel(); });
    }

    void SelectionManager::notifyManagersShowing (Selectable* s)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        forEachLiveManager ([s] (SelectionManager& sm)
        {
            if (sm.isSelected (s))
                sm.refreshPropertyPanel();
        });
    }

    void SelectionManager::refreshAllPropertyPanelsShowing (Selectable* s)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (s == nullptr)
            return;

        forEachLiveManager ([s] (SelectionManager& sm)
        {
            if (! sm.isSelected (s))
                return;

            const auto previous = sm.getSelectedObjects();
            sm.deselectAll();

            for (auto* item : previous)
                if (item != nullptr)
                    sm.select (item, true);
        });
    }

    void SelectionManager::deselectFromAllManagers (Selectable* s)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        forEachLiveManager ([s] (SelectionManager& sm) { sm.deselect (s); });
    }

    void SelectionManager::deselectAllFromAllWindows()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        forEachLiveManager ([] (SelectionManager& sm) { sm.deselectAll(); });
    }

    //==============================================================================
    SelectionManager::ScopedSelectionState::ScopedSelectionState (SelectionManager& sm)
        : manager (sm), savedSelection (sm.getSelectedObjects())
    {
    }

    SelectionManager::ScopedSelectionState::~ScopedSelectionState()
    {
        manager.selectOnly (savedSelection);
    }
}
