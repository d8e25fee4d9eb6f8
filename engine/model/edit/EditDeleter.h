#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace quellmark::engine
{
    class Edit;

    /** Deletes edits later, on the message thread. Edits may be handed over from
        any thread; those still waiting when the deleter goes are deleted then.
    */
    class EditDeleter  : private juce::AsyncUpdater
    {
    public:
        EditDeleter() = default;
        ~EditDeleter() override;

        /** Takes the edit and deletes it on the message thread soon. The template lets
            the caller's complete type supply the deletion, so this header needs only
            a declaration of Edit. */
        template <typename EditType>
        void deleteEdit (std::unique_ptr<EditType> edit)
        {
            if (edit != nullptr)
                addEdit (std::shared_ptr<Edit> (std::move (edit)));
        }

        /** Deletes whatever is waiting now, on the calling (message) thread. */
        void deletePendingEdits();

    private:
        void addEdit (std::shared_ptr<Edit>);
        void handleAsyncUpdate() override;

        juce::CriticalSection lock;
        std::vector<std::shared_ptr<Edit>> edits;

        JUCE_DECLARE_NON_COPYABLE (EditDeleter)
    };
}
