#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /**
        The process's one clipboard. It holds at most one content object, which keeps
        its own deep copies of what was copied, so the source may change or vanish.

        Used on the message thread only; just the creation of the instance is locked.
    */
    class Clipboard  : public juce::DeletedAtShutdown
    {
    public:
        //==============================================================================
        /** Base of every kind of clipboard content. */
        class ContentType
        {
        public:
            virtual ~ContentType() = default;
        };

        // The kinds of content; each is defined in its own header next to this one.
        class ProjectItems;
        class Clips;
        class Tracks;
        class TempoChanges;
        class AutomationPoints;
        class MIDIEvents;
        class Pitches;
        class TimeSigs;
        class Plugins;
        class Takes;
        class Modifiers;

        //==============================================================================
        Clipboard() = default;
        ~Clipboard() override;

        /** The process-wide clipboard, created on first use. Null only when called
            again, on the same thread, while it is being created. */
        static Clipboard* getInstance();

        /** The content, or null while the clipboard is empty. */
        const ContentType* getContent() const noexcept      { return content.get(); }
        bool hasContent() const noexcept                     { return content != nullptr; }

        /** Replaces the content (null empties the clipboard); announces the change unless
            nothing changed. */
        void setContent (std::unique_ptr<ContentType> newContent);

        /** Deletes the content and announces it; does nothing when already empty. */
        void clear();

    private:
        // Declared before the broadcaster, so the broadcaster goes first.
        std::unique_ptr<ContentType> content;

    public:
        /** Announces every change of the content, asynchronously and coalesced. */
        juce::ChangeBroadcaster broadcaster;

    private:
        JUCE_DECLARE_NON_COPYABLE (Clipboard)
    };
}
