#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Edit;
    class Engine;
    class SelectionManager;

    /** Owns the engine's control surfaces and tells them which edit and selection
        they work on. */
    class ExternalControllerManager
    {
    public:
        explicit ExternalControllerManager (Engine&);
        ~ExternalControllerManager();

        /** Creates the control surfaces (called once by the engine's initialisation). */
        void initialise();

        /** Points the surfaces at no edit and deletes them (called when the engine goes). */
        void shutdown();

        void setCurrentEdit (Edit*, SelectionManager*);
        Edit* getCurrentEdit() const noexcept                       { return currentEdit; }
        SelectionManager* getCurrentSelectionManager() const noexcept   { return currentSelectionManager; }

        Engine& engine;

    private:
        Edit* currentEdit = nullptr;
        SelectionManager* currentSelectionManager = nullptr;

        JUCE_DECLARE_NON_COPYABLE (ExternalControllerManager)
    };
}
