#pragma once

#include "engine/model/edit/Edit.h"

#include <memory>

namespace quellmark::engine
{
    /**
        Marks a running offline render of an edit. While any scope of an edit lives the
        edit does not play through the devices: making a scope lets go of the edit's
        playback context, and the end of the last one can build it again.

        Hold it through a std::unique_ptr; moving a new scope into a pointer that holds
        one counts the new scope before the old one ends, so the count never passes
        through zero in between.
    */
    class Edit::RenderStatusScope
    {
    public:
        RenderStatusScope (Edit&, bool reallocateAtEnd);

        /** When this was the edit's last render and reallocateAtEnd is set, builds the
            playback context again (never for an edit that doesn't play live). */
        ~RenderStatusScope();

        Edit& edit;
        const bool reallocateAtEnd;

    private:
        JUCE_DECLARE_NON_COPYABLE (RenderStatusScope)
    };
}
