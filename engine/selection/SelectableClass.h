#pragma once

#include "engine/selection/Selectable.h"
#include "engine/selection/SelectableList.h"

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Clipboard;
    class Edit;
    class SelectionManager;

    //==============================================================================
    /** What SelectionManager::copySelected hands to the class of the copied objects. */
    struct AddClipboardEntryParams
    {
        SelectableList items;
        Edit* edit = nullptr;          // the edit whose view made the copy, or null
        int editViewID = -1;           // -1 when the copy does not come from an edit view
        Clipboard& clipboard;
    };

    /** What SelectionManager::selectOtherObjects hands to the class of the selection. */
    struct SelectOtherObjectsParams
    {
        SelectionManager& selectionManager;
        SelectableList items;
        int relationship = 0;          // 0 up, 1 down, 2 left, 3 right, 4 top, 5 bottom
        bool keepOldSelection = false; // add to the selection instead of replacing it
        int editViewID = -1;
    };

    //==============================================================================
    /**
        Describes what can be done with a selection of one kind of Selectable: how a
        group of them is described, what may be selected with them, and how they are
        copied, cut, deleted, pasted over and navigated.

        Classes are registered through static ClassInstance objects; a lookup asks the
        instances in registration (static initialisation) order and the first match
        wins, so an instance for a base type must be defined after those for the types
        derived from it.
    */
    class SelectableClass
    {
    public:
        SelectableClass() = default;
        virtual ~SelectableClass() = default;

        //==============================================================================
        /** One object: its own description. Several sharing one description:
            "123 Objects of Type: XYYZ"; otherwise "123 Objects" (both translated). */
        virtual juce::String getDescriptionOfSelectedGroup (const SelectableList&);

        /** By default only objects of the very same class go together. */
        virtual bool canClassesBeSelectedTogether (const SelectableClass* other);

        virtual bool canObjectsBeSelectedAtTheSameTime (Selectable* alreadySelected, Selectable* newObject);
        virtual void addClipboardEntriesFor (AddClipboardEntryParams&);
        virtual void deleteSelected (const SelectableList&, bool partOfCutOperation);

        /** Returns whether anything was pasted. */
        virtual bool pasteClipboard (const SelectableList& currentSelection, int editViewID);

        virtual bool canCutSelected (const SelectableList&);
        virtual void selectOtherObjects (const SelectOtherObjectsParams&);
        virtual void keepSelectedObjectOnScreen (const SelectableList&);

        //==============================================================================
        /** The class registered for the object's type, or null. */
        static SelectableClass* lookUpSelectableClass (Selectable*);

        //==============================================================================
        /** The registration record of one class; registers itself while it lives. */
        class ClassInstanceBase
        {
        public:
            ClassInstanceBase();
            virtual ~ClassInstanceBase();

            virtual SelectableClass* matchSelectable (Selectable*) = 0;

        private:
            JUCE_DECLARE_NON_COPYABLE (ClassInstanceBase)
        };

        /** Define one static object of this per pair of target type and class: it answers
            with its embedded ClassType for objects whose dynamic type is TargetType or
            derived from it. */
        template <typename ClassType, typename TargetType>
        class ClassInstance  : public ClassInstanceBase
        {
        public:
            ClassInstance() = default;

            SelectableClass* matchSelectable (Selectable* s) override
            {
                if (dynamic_cast<TargetType*> (s) != nullptr)
                    return &classObject;

                return nullptr;
            }

            ClassType classObject;
        };

    private:
        JUCE_DECLARE_NON_COPYABLE (SelectableClass)
    };
}
