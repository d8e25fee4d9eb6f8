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
}
