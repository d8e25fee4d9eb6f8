#pragma once

#include "engine/model/export/RenderManager.h"

namespace quellmark::engine
{
    //==============================================================================
    /**
        Writes a reversed copy of a source file into its destination, for clips that
        play their audio backwards. Get one through RenderManager::getOrCreateRenderJob,
        which shares a running job between the users of one destination.

        The copy is written beside the destination under a temporary name and moved
        into place only when it is complete, so the destination never holds a partial
        file or anything other than the reversed source.
    */
    class ReverseRenderJob  : public RenderManager::Job
    {
    public:
        ReverseRenderJob (Engine&, const AudioFile& destination, const juce::File& source);
        ~ReverseRenderJob() override;

        const juce::File source;

    protected:
        bool setUpRender() override                 { return true; }
        bool renderNextBlock() override;
        bool completeRender() override              { return completedOk; }

    private:
        bool completedOk = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverseRenderJob)
    };
}
