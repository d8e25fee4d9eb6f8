#pragma once

#include "engine/model/edit/EditItemID.h"

namespace quellmark::engine
{
    class Edit;

    /** The base of every object that has an id and belongs to an edit. */
    class EditItem
    {
    public:
        EditItem (Edit&, const juce::ValueTree&);
        EditItem (EditItemID, Edit&);
        virtual ~EditItem() = default;

        Edit& edit;
        const EditItemID itemID;

        /** The name shown to the user; empty by default. */
        virtual juce::String getName() const;

    private:
        JUCE_DECLARE_NON_COPYABLE (EditItem)
    };
}
