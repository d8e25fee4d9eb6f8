#include "engine/control_surfaces/ExternalControllerManager.h"

namespace quellmark::engine
{
    ExternalControllerManager::ExternalControllerManager (Engine& e)
        : engine (e)
    {
    }

    ExternalControllerManager::~ExternalControllerManager() = default;

    void ExternalControllerManager::initialise()
    {
        // LATER(ControlSurface): create the surface drivers.
    }

    void ExternalControllerManager::shutdown()
    {
        setCurrentEdit (nullptr, nullptr);
    }

    void ExternalControllerManager::setCurrentEdit (Edit* edit, SelectionManager* selectionManager)
    {
        currentEdit = edit;
        currentSelectionManager = selectionManager;
    }
}
