#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    /** A tree listener for objects that only care that something in their tree
        changed: every callback ends up in valueTreeChanged(). */
    class ValueTreeAllEventListener  : public juce::ValueTree::Listener
    {
    public:
        virtual void valueTreeChanged() = 0;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override    { valueTreeChanged(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override                { valueTreeChanged(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override         { valueTreeChanged(); }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override                 { valueTreeChanged(); }
        void valueTreeParentChanged (juce::ValueTree&) override                               { valueTreeChanged(); }
        void valueTreeRedirected (juce::ValueTree&) override                                  { valueTreeChanged(); }
    };
}
