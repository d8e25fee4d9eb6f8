#pragma once

#include "engine/model/tracks/Track.h"
#include "engine/utilities/Time.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace quellmark::engine
{
    class Edit;
    class EditInsertPoint;
    class SelectionManager;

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
        /** Base of every kind of clipboard content. A paste never changes the content:
            each kind works on fresh deep copies of what it holds. */
        class ContentType
        {
        public:
            /** What one paste is given. Built by the caller; the references must outlive
                the call. */
            struct PasteOptions
            {
                Edit& edit;
                /** Asked again by the kinds that need a track of their own choosing. */
                EditInsertPoint& insertPoint;
                /** Where the paste starts; may be null. */
                Track::Ptr targetTrack;
                TimePosition targetTime;
                /** Receives the pasted objects as its new selection; may be null. */
                SelectionManager* selectionManager = nullptr;
                /** When set, no question is asked and no message is shown. */
                bool quiet = false;
                /** 1 puts pasted project items on separate tracks. */
                int fileLayout = 0;
                /** After pasting clips, moves the transport to their end. */
                bool moveTransportToEnd = false;
            };

            virtual ~ContentType() = default;

            /** Pastes with explicit options; true when something was pasted. Nothing by
                default. */
            virtual bool pasteIntoEdit (const PasteOptions&) const;

            /** Pastes where the insert point chooses; false when it chooses no track,
                otherwise the result of the options form. */
            virtual bool pasteIntoEdit (Edit&, EditInsertPoint&, SelectionManager*) const;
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
