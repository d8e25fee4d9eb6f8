#include "engine/model/automation/ParameterControlMappings.h"
#include "engine/model/automation/AutomatableEditItem.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/utilities/identifiers/AutomationIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        AutomatableParameter::Ptr findParameter (const Edit& edit, const juce::String& ownerID, const juce::String& paramID)
        {
            if (ownerID.isEmpty() || paramID.isEmpty())
                return {};

            for (auto* item : getAllAutomatableEditItems (edit))
                if (item->itemID.toString() == ownerID)
                    if (auto p = item->getAutomatableParameterByID (paramID))
                        return p;

            return {};
        }
    }

    ParameterControlMappings::ParameterControlMappings (Edit& e)
        : edit (e)
    {
    }

    ParameterControlMappings::~ParameterControlMappings()
    {
        cancelPendingUpdate();
    }

    void ParameterControlMappings::loadFrom (const juce::ValueTree& v)
    {
        // Looked up before taking the lock: the search walks the edit.
        juce::Array<int> newControllers, newChannels;
        juce::ReferenceCountedArray<AutomatableParameter> newParameters;

        for (const auto& map : v)
        {
            if (! map.hasType (IDs::MAP))
                continue;

            newControllers.add (map[IDs::id]);
            newChannels.add (map[IDs::channel]);
            newParameters.add (findParameter (edit, map[IDs::pluginID].toString(), map[IDs::param].toString()));
        }

        {
            const juce::ScopedLock sl (lock);
            controllerIDs = std::move (newControllers);
            channelIDs = std::move (newChannels);
            parameters = std::move (newParameters);
            texts.clear();

            for (int i = 0; i < controllerIDs.size(); ++i)
                texts.add ({});
        }

        triggerAsyncUpdate();
    }

    void ParameterControlMappings::saveTo (juce::ValueTree& v)
    {
        const juce::ScopedLock sl (lock);

        v.removeAllChildren (nullptr);
        v.removeAllProperties (nullptr);

        for (int i = 0; i < controllerIDs.size(); ++i)
        {
            if (auto p = parameters.getUnchecked (i))
            {
                juce::ValueTree map (IDs::MAP);
                map.setProperty (IDs::id, controllerIDs.getUnchecked (i), nullptr);
                map.setProperty (IDs::channel, channelIDs.getUnchecked (i), nullptr);
                map.setProperty (IDs::param, p->paramID, nullptr);
                map.setProperty (IDs::pluginID, p->automatableEditElement.itemID.toString(), nullptr);
                v.appendChild (map, nullptr);
            }
        }
    }

    int ParameterControlMappings::getNumMappings() const
    {
        const juce::ScopedLock sl (lock);
        return controllerIDs.size();
    }

    int ParameterControlMappings::getControllerID (int row) const
    {
        const juce::ScopedLock sl (lock);
        return controllerIDs[row];
    }

    int ParameterControlMappings::getChannel (int row) const
    {
        const juce::ScopedLock sl (lock);
        return channelIDs[row];
    }

    AutomatableParameter::Ptr ParameterControlMappings::getParameter (int row) const
    {
        const juce::ScopedLock sl (lock);
        return parameters[row];
    }

    int ParameterControlMappings::getRowBeingLearnt() const
    {
        const juce::ScopedLock sl (lock);
        return rowBeingLearnt;
    }

    void ParameterControlMappings::handleAsyncUpdate()
    {
        sendChangeMessage();
    }
}
