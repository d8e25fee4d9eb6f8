#pragma once

#include "engine/selection/Selectable.h"

#include <functional>

namespace quellmark::testing
{
    /** A selectable that records what it is told, into a log shared with the test. */
    class LoggingSelectable  : public engine::Selectable
    {
    public:
        LoggingSelectable (juce::StringArray& logToUse, juce::String nameToUse, bool notifyOnDestruction = true)
            : log (logToUse), name (std::move (nameToUse)), notifyInDestructor (notifyOnDestruction)
        {
        }

        ~LoggingSelectable() override
        {
            if (notifyInDestructor)
                notifyListenersOfDeletion();
        }

        juce::String getSelectableDescription() override     { return description.isNotEmpty() ? description : name; }

        void selectionStatusChanged (bool isNowSelected) override
        {
            log.add (name + (isNowSelected ? " selected" : " deselected"));

            if (onStatusChanged != nullptr)
                onStatusChanged (isNowSelected);
        }

        void selectableAboutToBeDeleted() override           { log.add (name + " about to be deleted"); }

        juce::StringArray& log;
        const juce::String name;
        juce::String description;
        std::function<void (bool)> onStatusChanged;

    private:
        const bool notifyInDestructor;
    };

    /** A listener that records its calls and can run something inside them. */
    class LoggingListener  : public engine::SelectableListener
    {
    public:
        LoggingListener (juce::StringArray& logToUse, juce::String nameToUse)
            : log (logToUse), name (std::move (nameToUse))
        {
        }

        void selectableObjectChanged (engine::Selectable* s) override
        {
            log.add (name + " heard change of " + s->getSelectableDescription());

            if (onChanged != nullptr)
                onChanged (s);
        }

        void selectableObjectAboutToBeDeleted (engine::Selectable* s) override
        {
            log.add (name + " heard deletion of " + s->getSelectableDescription());
        }

        juce::StringArray& log;
        const juce::String name;
        std::function<void (engine::Selectable*)> onChanged;
    };
}
