#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "engine/model/clips/ClipPosition.h"
#include "engine/model/edit/EditItem.h"
#include "engine/selection/Selectable.h"

namespace quellmark::engine
{
    class Track;

    /**
        The base of everything placed on a track's timeline: clips, pitch and
        time-signature points, and the placeholder of a take being recorded.
    */
    class TrackItem  : public EditItem,
                       public Selectable,
                       public juce::ReferenceCountedObject
    {
    public:
        /** The item kinds. The numbers are stored; never renumber them. */
        enum class Type : int
        {
            unknown     = 0,
            wave        = 1,
            midi        = 2,
            edit        = 3,
            step        = 4,
            marker      = 5,
            pitch       = 6,
            timeSig     = 7,
            collection  = 8,
            video       = 9,
            recording   = 10,
            chord       = 11,
            arranger    = 12,
            container   = 13
        };

        TrackItem (Edit&, EditItemID, Type);
        ~TrackItem() override;

        const Type type;

        juce::String getName() const override = 0;

        /** The track the item lies on, or null. */
        virtual Track* getTrack() const = 0;

        /** Whether the item is grouped inside another item. */
        virtual bool isGrouped() const                  { return false; }

        /** The item that groups this one, or null. */
        virtual TrackItem* getGroupClip() const         { return nullptr; }

        virtual ClipPosition getPosition() const = 0;

        //==============================================================================
        /** The kind whose word (as older edit files store in a clip's "type") equals
            the text exactly; unknown for anything else. */
        static Type typeFromName (const juce::String&);

        /** The state element type of a clip of this kind, or an empty identifier. */
        static juce::Identifier clipStateTypeFor (Type);

        /** The translated default name of a new item of this kind, or empty. */
        static juce::String newItemNameFor (Type);

        using Ptr = juce::ReferenceCountedObjectPtr<TrackItem>;

    private:
        JUCE_DECLARE_NON_COPYABLE (TrackItem)
    };
}
