#pragma once

#include "engine/model/edit/GrooveTemplate.h"

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Engine;

    /** Owns the groove templates that MIDI and step clips apply to their notes;
        one per engine, made on first request. The templates live in the settings
        store as one XML value; a default set is supplied when there is none.

        Index arguments count in the active templates: all known templates when
        parameterized grooves are in use, otherwise only the plain ones.
        Used on the message thread.
    */
    class GrooveTemplateManager
    {
    public:
        explicit GrooveTemplateManager (Engine&);
        ~GrooveTemplateManager();

        /** Whether clips and views are offered the parameterized templates too. */
        void useParameterizedGrooves (bool);

        void reloadFromSettings();
        void replaceTemplatesFromXml (const juce::XmlElement&);
        void saveToSettings();

        int getNumTemplates() const                     { return activeGrooves.size(); }
        const GrooveTemplate* getTemplate (int index) const   { return activeGrooves[index]; }

        /** The first active template with exactly this name, or null. */
        const GrooveTemplate* getTemplateByName (const juce::String&) const;

        /** Replaces the active template at the index (or adds one when the index is out
            of range) with a copy of the given one under a name no other active template
            has, saves, and restarts playback so that clips pick up the change. */
        void storeTemplate (int index, const GrooveTemplate&);

        /** Deletes the active template at the index, saves and restarts playback. */
        void removeTemplate (int index);

        Engine& engine;

    private:
        juce::OwnedArray<GrooveTemplate> knownGrooves;
        juce::Array<GrooveTemplate*> activeGrooves;
        bool useParameterized = false;

        void rebuildActiveGrooves();
        void restartPlaybackOfAllEdits();

        JUCE_DECLARE_NON_COPYABLE (GrooveTemplateManager)
    };
}
