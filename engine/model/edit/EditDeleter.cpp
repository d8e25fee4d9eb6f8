#include "engine/model/edit/EditDeleter.h"

namespace quellmark::engine
{
    EditDeleter::~EditDeleter()
    {
        cancelPendingUpdate();
        deletePendingEdits();
    }

    void EditDeleter::addEdit (std::shared_ptr<Edit> edit)
    {
        {
            const juce::ScopedLock sl (lock);
            edits.push_back (std::move (edit));
        }

        triggerAsyncUpdate();
    }

    void EditDeleter::deletePendingEdits()
    {
        std::vector<std::shared_ptr<Edit>> toDelete;

        {
            const juce::ScopedLock sl (lock);
            toDelete.swap (edits);
        }

        // Deleted outside the lock: an edit's destructor may hand over further edits.
        toDelete.clear();
    }

    void EditDeleter::handleAsyncUpdate()
    {
        deletePendingEdits();
    }
}
