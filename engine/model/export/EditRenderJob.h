#pragma once

#include "engine/model/edit/Edit.h"
#include "engine/model/export/RenderManager.h"
#include "engine/model/export/Renderer.h"
#include "engine/project/ProjectItemID.h"

#include <memory>

namespace quellmark::engine
{
    class RenderOptions;

    //==============================================================================
    /**
        Renders another edit of the project (loaded from its project item for the
        render) into the destination file, with the chosen tracks and format of a set
        of render options, optionally reversed. Edit clips play what it writes.

        The edit is loaded, and the render task made and finished, on the message
        thread; the blocks are rendered on the job's pool thread.
    */
    class EditRenderJob  : public RenderManager::Job
    {
    public:
        /** The options are copied: the job may outlive whoever made it. */
        EditRenderJob (Engine&, const AudioFile& destination, const RenderOptions&,
                       ProjectItemID itemToRender, bool reverse);
        ~EditRenderJob() override;

        const ProjectItemID itemID;
        const bool reverse;

    protected:
        bool setUpRender() override;
        bool renderNextBlock() override;
        bool completeRender() override;

    private:
        juce::Array<EditItemID> trackIDs;
        double sampleRate;
        int bitDepth;
        bool stereo;

        std::unique_ptr<Edit> editToRender;
        std::unique_ptr<Edit::RenderStatusScope> renderStatus;
        std::unique_ptr<Renderer::RenderTask> task;

        void releaseOnMessageThread();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditRenderJob)
    };
}
