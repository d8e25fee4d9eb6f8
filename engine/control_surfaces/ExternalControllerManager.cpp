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
        // The surface drivers come with the control-surface code; there are none to create yet.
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
