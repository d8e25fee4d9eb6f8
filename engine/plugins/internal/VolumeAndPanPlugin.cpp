#include "engine/plugins/internal/VolumeAndPanPlugin.h"

#include "engine/model/edit/Edit.h"
#include "engine/utilities/AudioUtilities.h"
#include "engine/utilities/Identifiers.h"

namespace quellmark::engine
{
    const char* VolumeAndPanPlugin::xmlTypeName = "volume";

    juce::ValueTree VolumeAndPanPlugin::create()
    {
        return juce::ValueTree (IDs::PLUGIN, { { IDs::type, xmlTypeName } });
    }

    VolumeAndPanPlugin::VolumeAndPanPlugin (const PluginCreationInfo& info, bool isMaster)
        : Plugin (info),
          isMasterVolume (isMaster)
    {
        auto* um = &edit.getUndoManager();
        volume.referTo (state, IDs::volume, um, decibelsToFaderPosition (0.0f));
        pan.referTo (state, IDs::pan, um, 0.0f);

        volParam = isMasterVolume ? new AutomatableParameter ("master volume", TRANS("Master volume"), *this, { 0.0f, 1.0f })
                                  : new AutomatableParameter ("volume", TRANS("Volume"), *this, { 0.0f, 1.0f });
        panParam = isMasterVolume ? new AutomatableParameter ("master pan", TRANS("Master pan"), *this, { -1.0f, 1.0f })
                                  : new AutomatableParameter ("pan", TRANS("Pan"), *this, { -1.0f, 1.0f });

        addAutomatableParameter (volParam);
        addAutomatableParameter (panParam);

        volParam->attachToCurrentValue (volume);
        panParam->attachToCurrentValue (pan);
    }

    VolumeAndPanPlugin::~VolumeAndPanPlugin()
    {
        notifyListenersOfDeletion();

        // The parameters may outlive the plugin; they must not keep its cached values.
        volParam->detachFromCurrentValue();
        panParam->detachFromCurrentValue();
    }

    juce::String VolumeAndPanPlugin::getName() const
    {
        return TRANS("Volume & Pan Plugin");
    }
}
