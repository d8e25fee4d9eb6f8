#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Engine;

    /** Owns the groove templates that MIDI and step clips apply to their notes;
        one per engine, made on first request. */
    class GrooveTemplateManager
    {
    public:
        explicit GrooveTemplateManager (Engine&);
        ~GrooveTemplateManager();

        Engine& engine;

    private:
        JUCE_DECLARE_NON_COPYABLE (GrooveTemplateManager)
    };
}
