#pragma once

#include "engine/selection/Clipboard.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Whole tracks (audio and folder tracks with their clips, plugins, modifiers and
        sub-tracks) carried between places and edits.
    */
    class Clipboard::Tracks  : public Clipboard::ContentType
    {
    public:
        Tracks() = default;
        ~Tracks() override = default;

        /** Inserts copies with new ids after the target track, or after the selected
            track that comes last when the target is selected, and makes them the
            selection. Modulation by a modifier that was pasted along follows the new
            modifier; modulation by one the new track cannot reach is removed.
            True when at least one track was inserted. */
        bool pasteIntoEdit (const PasteOptions&) const override;
        using ContentType::pasteIntoEdit;

        /** Deep copies of the track states, in edit order. */
        std::vector<juce::ValueTree> tracks;

    private:
        JUCE_DECLARE_NON_COPYABLE (Tracks)
    };
}
