#pragma once

#include "engine/project/ProjectItemID.h"

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Edit;

    //==============================================================================
    /**
        An object that refers to media: project items whose files an export or an
        archive has to copy or trim. Every clip and every plugin is one; those that
        refer to no media answer with an empty list.
    */
    class Exportable
    {
    public:
        virtual ~Exportable() = default;

        /** One use of a project item's media. */
        struct ItemReference
        {
            ProjectItemID itemID;
            double firstUseTime = 0.0;      ///< seconds into the media where the use begins
            double usedLength = 0.0;        ///< seconds of the media used
        };

        /** The project items this object uses. */
        virtual juce::Array<ItemReference> getReferencedItems() = 0;

        /** Makes the object use the new item in place of the referenced one, starting
            at the new time (seconds into the new item's media). */
        virtual void reassignReferencedItem (const ItemReference&, ProjectItemID newItemID, double newStartTime) = 0;

        /** Every clip and plugin of the edit that may refer to media: per audio track,
            depth first, its clips (with the clips inside container clips) each followed
            by its own plugins, then the track's plugins; then the master plugins.
            Folder, fixed and automation tracks give nothing. Repeats are kept. */
        static juce::Array<Exportable*> getAllExportables (const Edit&);
    };
}
