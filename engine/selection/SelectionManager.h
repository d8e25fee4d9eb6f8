#pragma once

#include "engine/selection/Selectable.h"
#include "engine/selection/SelectableList.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace quellmark::engine
{
    class Edit;
    class EditInsertPoint;
    class Engine;

    //==============================================================================
    /**
        Holds the selection of one window, editor or panel: the selected objects in
        the order they were selected.

        It enforces which objects may be selected together (through their
        SelectableClasses), tells objects when they join or leave the selection, drops
        objects that are deleted, and routes copy, cut, delete and keyboard navigation
        to the class of the first selected object. Every change of the selection bumps
        the change count and sends a change message.

        The selection is guarded by a re-entrant lock that is held while objects and
        classes are called, so they may call back into the same manager. Managers are
        created, destroyed and found on the message thread.
    */
    class SelectionManager  : public juce::ChangeBroadcaster,
                              public SelectableListener
    {
    public:
        explicit SelectionManager (Engine&);
        ~SelectionManager() override;

        Engine& engine;

        /** The id of the edit view that owns this manager, -1 when none. */
        int editViewID = -1;

        /** Where the owning view pastes, or null. */
        EditInsertPoint* insertPoint = nullptr;

        /** Ties the manager to the edit shown by its view (null for none). A template,
            so that only the caller needs Edit's full definition. */
        template <typename EditType>
        void setEditBeingEdited (EditType* edit)
        {
            editBeingEdited = edit;
            editObject = edit;
        }

        /** The edit shown by the owning view while it exists, else null. */
        Edit* getEdit() const;

        //==============================================================================
        /** Selects the object. Without addToCurrentSelection it becomes the only selected
            object; with it, it joins the selection if its class goes with the classes of
            the selected objects, or else replaces them. A deleted object is never added. */
        void select (Selectable*, bool addToCurrentSelection = false);

        /** Makes the selection hold exactly the given objects (no-op if it already does,
            in the same order). */
        void selectOnly (const SelectableList&);

        void deselect (Selectable*);
        void deselectAll();

        int getNumObjectsSelected() const;
        bool isSelected (const Selectable*) const;

        /** The selected object at the index, or null outside the selection. */
        Selectable* getSelectedObject (int index) const;

        /** A copy of the selection. */
        SelectableList getSelectedObjects() const;

        /** The selected objects of one type, in selection order. */
        template <typename ObjectType>
        juce::Array<ObjectType*> getItemsOfType() const
        {
            juce::Array<ObjectType*> result;

            for (auto* s : getSelectedObjects())
                if (auto* o = dynamic_cast<ObjectType*> (s))
                    result.add (o);

            return result;
        }

        /** Counts every change of the selection and every refresh request; views rebuild
            when it differs from the value they last saw. */
        int getChangeCount() const noexcept                 { return changeCount; }

        //==============================================================================
        /** Replaces the clipboard's content with the selection; returns whether the
            clipboard now holds something. */
        bool copySelected();

        /** Copies, then deletes the selection; false (and nothing deleted) if the class
            refuses the cut or copies nothing. */
        bool cutSelected();

        void deleteSelected();

        /** Moves (or with keepOldSelection widens) the selection; relationship is 0 up,
            1 down, 2 left, 3 right, 4 top, 5 bottom. */
        void selectOtherObjects (int relationship, bool keepOldSelection);

        void keepSelectedObjectsOnScreen();

        //==============================================================================
        void selectableObjectChanged (Selectable*) override;

        /** Drops the object from the selection without telling it anything. */
        void selectableObjectAboutToBeDeleted (Selectable*) override;

        /** Bumps the change count and sends a change message. */
        void refreshPropertyPanel();

        //==============================================================================
        /** Implemented by components that own a manager. */
        struct ComponentWithSelectionManager
        {
            virtual ~ComponentWithSelectionManager() = default;
            virtual SelectionManager* getSelectionManager() = 0;
        };

        /** The manager of the nearest parent (not the component itself) that owns one. */
        static SelectionManager* findSelectionManager (const juce::Component&);

        static void refreshAllPropertyPanels();

        /** Refreshes the managers whose selection holds the object. */
        static void notifyManagersShowing (Selectable*);

        /** Rebuilds, from scratch, each selection that holds the object. */
        static void refreshAllPropertyPanelsShowing (Selectable*);

        static void deselectFromAllManagers (Selectable*);
        static void deselectAllFromAllWindows();

        /** A copy of the list of live managers, in the order they were made. */
        static juce::Array<SelectionManager*> getAllSelectionManagers();

        //==============================================================================
        /** Restores, when it goes, the selection that the manager had when it was made. */
        struct ScopedSelectionState
        {
            explicit ScopedSelectionState (SelectionManager&);
            ~ScopedSelectionState();

            SelectionManager& manager;
            const SelectableList savedSelection;

            JUCE_DECLARE_NON_COPYABLE (ScopedSelectionState)
        };

    private:
        juce::WeakReference<Selectable> editBeingEdited;
        Edit* editObject = nullptr;
        SelectableList selected;
        juce::CriticalSection lock;
        int changeCount = 0;

        SelectableClass* getFirstSelectedObjectClass() const;

        JUCE_DECLARE_NON_COPYABLE (SelectionManager)
    };
}
