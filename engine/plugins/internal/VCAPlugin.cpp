#include "engine/plugins/internal/VCAPlugin.h"

#include "engine/model/edit/Edit.h"
#include "engine/utilities/AudioUtilities.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"

namespace quellmark::engine
{
    const char* VCAPlugin::xmlTypeName = "vca";

    juce::ValueTree VCAPlugin::create()
    {
        return juce::ValueTree (IDs::PLUGIN, { { IDs::type, xmlTypeName } });
    }

    VCAPlugin::VCAPlugin (const PluginCreationInfo& info)
        : Plugin (info)
    {
        volumeValue.referTo (state, IDs::volume, &edit.getUndoManager(), decibelsToFaderPosition (0.0f));

        volParam = new AutomatableParameter ("vca", TRANS("VCA"), *this, { 0.0f, 1.0f });
        addAutomatableParameter (volParam);
        volParam->attachToCurrentValue (volumeValue);
    }

    VCAPlugin::~VCAPlugin()
    {
        notifyListenersOfDeletion();
        volParam->detachFromCurrentValue();
    }

    juce::String VCAPlugin::getName() const
    {
        return TRANS("VCA");
    }
}
