#include "engine/plugins/Plugin.h"

#include "engine/model/edit/Edit.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"

namespace quellmark::engine
{
    Plugin::Plugin (const PluginCreationInfo& info)
        : AutomatableEditItem (info.edit, info.state),
          MacroParameterElement (info.edit, info.state),
          state (info.state)
    {
        jassert (state.hasType (IDs::PLUGIN));

        auto* um = &info.edit.getUndoManager();
        enabled.referTo (state, IDs::enabled, um, true);
        processing.referTo (state, IDs::process, um, true);
        frozen.referTo (state, IDs::frozen, nullptr, false);
        sidechainSourceID.referTo (state, IDs::sidechainSourceID, um);

        enabledFlag = enabled.get();
        state.addListener (this);
    }

    Plugin::~Plugin()
    {
        notifyListenersOfDeletion();
        state.removeListener (this);
        deleteAutomatableParameters();
    }

    void Plugin::setEnabled (bool shouldBeEnabled)
    {
        enabled = shouldBeEnabled || ! canBeDisabled();
    }

    //==============================================================================
    void Plugin::baseClassInitialise (const PluginInitialisationInfo& info)
    {
        const bool shapeChanged = info.sampleRate != sampleRate || info.blockSizeSamples != blockSizeSamples;

        if (initialiseCount++ == 0 || shapeChanged)
        {
            sampleRate = info.sampleRate;
            blockSizeSamples = info.blockSizeSamples;
            initialise (info);
        }

        for (auto* p : getAutomatableParameters())
            p->clearPendingNotification();

        updateActiveParameters();
    }

    void Plugin::baseClassDeinitialise()
    {
        jassert (initialiseCount > 0);

        if (initialiseCount > 0 && --initialiseCount == 0)
            deinitialise();
    }

    void Plugin::applyToBufferWithAutomation (const PluginRenderContext& rc)
    {
        jassert (isInitialised());

        if (! isInitialised() || rc.destBuffer == nullptr || rc.bufferNumSamples <= 0)
            return;

        if (! isEnabled() && ! rc.allowBypassedProcessing)
            return;

        updateParametersAtTime (rc.editTime.getStart());
        applyToBuffer (rc);
    }

    void Plugin::deleteFromParent()
    {
        removeFromParent();
    }

    void Plugin::removeFromParent()
    {
        auto parent = state.getParent();

        if (parent.isValid())
            parent.removeChild (state, &edit.getUndoManager());
    }

    void Plugin::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (tree == state && property == IDs::enabled)
        {
            // The cached value may not have heard of the change yet.
            enabledFlag = static_cast<bool> (state.getProperty (IDs::enabled, true));
            changed();
        }
    }
}
