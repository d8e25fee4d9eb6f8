#include "utilities/FileDragList.h"

namespace quellmark_utilities
{
    FileDragList::FileDragList (const juce::Array<juce::File>& filesToCarry, int kindTag)
        : kind (kindTag), files (filesToCarry)
    {
    }

    juce::var FileDragList::create (const juce::Array<juce::File>& files, int kind)
    {
        return juce::var (new FileDragList (files, kind));
    }

    FileDragList::Ptr FileDragList::getFrom (const juce::var& dragDescription)
    {
        return dynamic_cast<FileDragList*> (dragDescription.getObject());
    }
}
