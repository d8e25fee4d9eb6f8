#pragma once

#include "engine/model/automation/Modifier.h"
#include "engine/model/edit/ValueTreeObjectList.h"

#include <juce_events/juce_events.h>

namespace quellmark::engine
{
    class SelectionManager;

    //==============================================================================
    /**
        The modifiers of a track or rack, kept in step with the children of its
        MODIFIERS tree. The modifiers are always made on the message thread: a list
        made on another thread waits there for its first build.
    */
    class ModifierList  : public juce::ChangeBroadcaster,
                          private ValueTreeObjectList<Modifier>
    {
    public:
        ModifierList (Edit&, const juce::ValueTree& modifiersState);
        ~ModifierList() override;

        /** A counted copy of the modifiers, in list order. */
        Modifier::Array getModifiers() const;

        /** Adds the state at the index (-1: at the end), taking it out of any parent,
            through the edit's undo manager, and selects the new modifier when a manager
            is given. Returns the modifier made for it, or null. */
        Modifier* insertModifier (juce::ValueTree, int index, SelectionManager*);

        Edit& edit;
        juce::ValueTree state;

    private:
        bool isSuitableType (const juce::ValueTree&) const override;
        Modifier* createNewObject (const juce::ValueTree&) override;
        void deleteObject (Modifier*) override;
        void newObjectAdded (Modifier*) override;
        void objectRemoved (Modifier*) override;
        void objectOrderChanged() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModifierList)
    };
}
