#pragma once

#include "engine/model/automation/AutomatableParameter.h"

#include <juce_events/juce_events.h>

namespace quellmark::engine
{
    class Edit;

    //==============================================================================
    /**
        An edit's mappings from MIDI controllers to parameters, one row per mapping,
        kept in the edit's CONTROLLERMAPPINGS tree as MAP children ("id", "channel",
        "param", "pluginID").

        All rows are guarded by one lock, so the controller side may read them from
        another thread.
    */
    class ParameterControlMappings  : public juce::ChangeBroadcaster,
                                      private juce::AsyncUpdater
    {
    public:
        explicit ParameterControlMappings (Edit&);
        ~ParameterControlMappings() override;

        /** Replaces every row with the tree's MAP children; an empty tree leaves none.
            A row whose parameter isn't in the edit keeps its controller without one. */
        void loadFrom (const juce::ValueTree& controllerMappingsState);

        /** Replaces the tree's children and properties with one MAP child per row that
            has a parameter. Without undo. */
        void saveTo (juce::ValueTree& controllerMappingsState);

        int getNumMappings() const;
        int getControllerID (int row) const;
        int getChannel (int row) const;
        AutomatableParameter::Ptr getParameter (int row) const;

        /** The row being learnt, -1 for none. */
        int getRowBeingLearnt() const;

        Edit& edit;

    private:
        mutable juce::CriticalSection lock;
        juce::Array<int> controllerIDs, channelIDs;
        juce::ReferenceCountedArray<AutomatableParameter> parameters;
        juce::StringArray texts;
        int lastControllerID = 0, lastControllerChannel = 0, rowBeingLearnt = -1;

        void handleAsyncUpdate() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterControlMappings)
    };
}
