#include "engine/plugins/internal/VolumeAndPanPlugin.h"

#include "engine/model/edit/Edit.h"
#include "engine/utilities/AudioUtilities.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"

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

    void VolumeAndPanPlugin::getChannelGains (float& leftGain, float& rightGain) const noexcept
    {
        getPanLawGains (volParam->getCurrentValue(), panParam->getCurrentValue(), resolvePanLaw (PanLawDefault), leftGain, rightGain);
    }

    void VolumeAndPanPlugin::initialise (const PluginInitialisationInfo&)
    {
        hasLastGains = false;
    }

    void VolumeAndPanPlugin::reset()
    {
        hasLastGains = false;
    }

    void VolumeAndPanPlugin::applyToBuffer (const PluginRenderContext& rc)
    {
        auto& buffer = *rc.destBuffer;
        const auto start = rc.bufferStartSample;
        const auto num = juce::jmin (rc.bufferNumSamples, buffer.getNumSamples() - start);
        // Without a channel set every channel of the buffer belongs to the block.
        const auto setSize = rc.destBufferChannels.size();
        const auto numChannels = setSize > 0 ? juce::jmin (buffer.getNumChannels(), setSize)
                                             : buffer.getNumChannels();

        if (num <= 0 || start < 0)
            return;

        float left = 0.0f, right = 0.0f;
        getChannelGains (left, right);

        if (numChannels == 1)
            left = right = faderPositionToGain (volParam->getCurrentValue());

        if (! hasLastGains)
        {
            lastLeftGain = left;
            lastRightGain = right;
            hasLastGains = true;
        }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Channels beyond a stereo pair take the volume alone.
            const bool isRight = ch == 1;
            const bool isLeft = ch == 0;
            const auto from = isLeft ? lastLeftGain : (isRight ? lastRightGain : faderPositionToGain (volParam->getCurrentValue()));
            const auto to = isLeft ? left : (isRight ? right : from);

            buffer.applyGainRamp (ch, start, num, from, to);
        }

        lastLeftGain = left;
        lastRightGain = right;
    }

    juce::String VolumeAndPanPlugin::getName() const
    {
        return TRANS("Volume & Pan Plugin");
    }
}
