#include "engine/selection/SelectableClass.h"

namespace quellmark::engine
{
    namespace
    {
        // Filled during static initialisation and only read afterwards, so it takes no lock.
        juce::Array<SelectableClass::ClassInstanceBase*>& getRegisteredClasses()
        {
            static juce::Array<SelectableClass::ClassInstanceBase*> instances;
            return instances;
        }
    }

    SelectableClass::ClassInstanceBase::ClassInstanceBase()
    {
        getRegisteredClasses().add (this);
    }

    SelectableClass::ClassInstanceBase::~ClassInstanceBase()
    {
        getRegisteredClasses().removeAllInstancesOf (this);
    }

    SelectableClass* SelectableClass::lookUpSelectableClass (Selectable* s)
    {
        if (s == nullptr)
            return nullptr;

        for (auto* instance : getRegisteredClasses())
            if (auto* found = instance->matchSelectable (s))
                return found;

        return nullptr;
    }

    //==============================================================================
    juce::String SelectableClass::getDescriptionOfSelectedGroup (const SelectableList& list)
    {
        if (list.size() == 1)
            if (auto* only = list[0])
                return only->getSelectableDescription();

        juce::StringArray descriptions;

        for (auto* s : list)
            if (s != nullptr)
                descriptions.addIfNotAlreadyThere (s->getSelectableDescription());

        const auto count = juce::String (list.size());

        // The count goes in first, so a description containing the number marker stays intact.
        if (descriptions.size() == 1)
            return TRANS ("123 Objects of Type: XYYZ")
                       .replace ("123", count)
                       .replace ("XYYZ", descriptions[0]);

        return TRANS ("123 Objects").replace ("123", count);
    }

    bool SelectableClass::canClassesBeSelectedTogether (const SelectableClass* other)
    {
        return other == this;
    }

    bool SelectableClass::canObjectsBeSelectedAtTheSameTime (Selectable*, Selectable*)  { return true; }
    void SelectableClass::addClipboardEntriesFor (AddClipboardEntryParams&)              {}
    void SelectableClass::deleteSelected (const SelectableList&, bool)                   {}
    bool SelectableClass::pasteClipboard (const SelectableList&, int)                    { return false; }
    bool SelectableClass::canCutSelected (const SelectableList&)                         { return true; }
    void SelectableClass::selectOtherObjects (const SelectOtherObjectsParams&)           {}
    void SelectableClass::keepSelectedObjectOnScreen (const SelectableList&)             {}
}
