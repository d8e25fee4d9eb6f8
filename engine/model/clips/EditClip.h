#pragma once

#include "engine/model/clips/AudioClipBase.h"
#include "engine/project/ProjectItemID.h"

namespace quellmark::engine
{
    /** A clip that plays another edit of the project, rendered. */
    class EditClip  : public AudioClipBase
    {
    public:
        EditClip (const juce::ValueTree&, EditItemID, ClipOwner&, ProjectItemID sourceID);
        ~EditClip() override;

        juce::String getSelectableDescription() override;

        /** The edit this clip plays. */
        const ProjectItemID sourceEditID;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditClip)
    };
}
