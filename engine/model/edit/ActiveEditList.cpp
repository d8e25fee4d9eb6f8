#include "engine/model/edit/ActiveEditList.h"

namespace quellmark::engine
{
    juce::Array<Edit*> ActiveEditList::getEdits() const
    {
        const juce::ScopedLock sl (lock);
        return edits;
    }

    void ActiveEditList::addEdit (Edit& edit)
    {
        const juce::ScopedLock sl (lock);
        edits.addIfNotAlreadyThere (&edit);
    }

    void ActiveEditList::removeEdit (Edit& edit)
    {
        const juce::ScopedLock sl (lock);
        edits.removeAllInstancesOf (&edit);
    }
}
