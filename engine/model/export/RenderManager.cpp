#include "engine/model/export/RenderManager.h"

namespace quellmark::engine
{
    RenderManager::RenderManager (Engine& e)
        : engine (e)
    {
    }

    RenderManager::~RenderManager() = default;

    void RenderManager::cleanUp()
    {
        // Render jobs arrive with the rendering code; until then there are none to wait for.
    }

    //==============================================================================
    RenderManager::Job::Job (Engine& e, const AudioFile& dest)
        : ThreadPoolJobWithProgress ("Rendering"), engine (e), destination (dest)
    {
    }

    RenderManager::Job::~Job() = default;

    juce::ThreadPoolJob::JobStatus RenderManager::Job::runJob()
    {
        destination.getFile().deleteFile();

        if (setUpRender())
            while (! shouldExit() && ! renderNextBlock())
            {}

        completeRender();
        progress = 1.0f;
        return jobHasFinished;
    }
}
