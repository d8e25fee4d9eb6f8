#pragma once

#include "engine/model/automation/AutomatableEditItem.h"
#include "engine/selection/Selectable.h"

namespace quellmark::engine
{
    //==============================================================================
    /**
        The base of the modifier kinds: sources that move the parameters they are
        assigned to. Each kind keeps its settings in its own state tree, a child of a
        MODIFIERS tree.
    */
    class Modifier  : public juce::ReferenceCountedObject,
                      public AutomatableEditItem,
                      public Selectable,
                      public AutomatableParameter::ModifierSource
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Modifier>;
        using Array = juce::ReferenceCountedArray<Modifier>;

        Modifier (Edit&, const juce::ValueTree&);
        ~Modifier() override;

        juce::ValueTree state;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Modifier)
    };
}
