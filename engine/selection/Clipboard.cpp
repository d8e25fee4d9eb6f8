#include "engine/selection/Clipboard.h"

#include "engine/model/edit/EditInsertPoint.h"
#include "engine/utilities/CrashTracer.h"

#include <atomic>

namespace quellmark::engine
{
    namespace
    {
        std::atomic<Clipboard*> clipboardInstance { nullptr };
        juce::CriticalSection clipboardCreationLock;
        bool isCreatingClipboard = false;
    }

    Clipboard::~Clipboard()
    {
        auto* self = this;
        clipboardInstance.compare_exchange_strong (self, nullptr);
    }

    Clipboard* Clipboard::getInstance()
    {
        if (auto* existing = clipboardInstance.load())
            return existing;

        const juce::ScopedLock sl (clipboardCreationLock);

        if (auto* existing = clipboardInstance.load())
            return existing;

        // A call from inside the construction itself must not build a second one.
        if (isCreatingClipboard)
            return nullptr;

        const juce::ScopedValueSetter<bool> creating (isCreatingClipboard, true);

        // Owned by the shutdown sweep of DeletedAtShutdown objects from here on.
        auto* created = std::make_unique<Clipboard>().release();
        clipboardInstance = created;
        return created;
    }

    void Clipboard::setContent (std::unique_ptr<ContentType> newContent)
    {
        if (newContent == content)
            return;

        content = std::move (newContent);
        broadcaster.sendChangeMessage();
    }

    void Clipboard::clear()
    {
        if (content == nullptr)
            return;

        content.reset();
        broadcaster.sendChangeMessage();
    }

    //==============================================================================
    bool Clipboard::ContentType::pasteIntoEdit (const PasteOptions&) const
    {
        return false;
    }

    bool Clipboard::ContentType::pasteIntoEdit (Edit& edit, EditInsertPoint& insertPoint, SelectionManager* selectionManager) const
    {
        CRASH_TRACER

        Track::Ptr track;
        TimePosition time;
        insertPoint.chooseInsertPoint (track, time, false, selectionManager);

        if (track == nullptr)
            return false;

        return pasteIntoEdit (PasteOptions { edit, insertPoint, track, time, selectionManager });
    }
}
