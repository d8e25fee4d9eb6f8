#include "engine/model/tracks/AutomationTrack.h"

#include "engine/model/automation/AutomatableParameter.h"

namespace quellmark::engine
{
    AutomationTrack::AutomationTrack (Edit& e, const juce::ValueTree& v)
        : Track (e, v, 50.0, 13.0, 2000.0)
    {
    }

    AutomationTrack::~AutomationTrack()
    {
        notifyListenersOfDeletion();
    }

    juce::String AutomationTrack::getName() const
    {
        if (auto* param = getCurrentlyShownAutoParam())
            return param->getFullName();

        return {};
    }

    juce::String AutomationTrack::getSelectableDescription()
    {
        auto description = TRANS ("Automation");
        const auto trackName = getName();

        if (trackName.isNotEmpty())
            description << " - \"" << trackName << "\"";

        return description;
    }
}
