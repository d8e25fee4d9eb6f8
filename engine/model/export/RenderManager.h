#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Engine;

    /** Owns the engine's render jobs (renders of edits and clips to files in the
        temporary folder). */
    class RenderManager
    {
    public:
        explicit RenderManager (Engine&);
        ~RenderManager();

        /** Waits for and deletes all render jobs; the engine calls it before it goes. */
        void cleanUp();

        Engine& engine;

    private:
        JUCE_DECLARE_NON_COPYABLE (RenderManager)
    };
}
