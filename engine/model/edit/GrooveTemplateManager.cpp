#include "engine/model/edit/GrooveTemplateManager.h"

namespace quellmark::engine
{
    GrooveTemplateManager::GrooveTemplateManager (Engine& e)
        : engine (e)
    {
    }

    GrooveTemplateManager::~GrooveTemplateManager() = default;
}
