#include "engine/model/automation/ParameterControlMappings.h"
#include "engine/model/edit/Edit.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/identifiers/AutomationIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    juce::ValueTree makeMap (int controller, int channel, const juce::String& param, const juce::String& owner)
    {
        juce::ValueTree map (IDs::MAP);
        map.setProperty (IDs::id, controller, nullptr);
        map.setProperty (IDs::channel, channel, nullptr);
        map.setProperty (IDs::param, param, nullptr);
        map.setProperty (IDs::pluginID, owner, nullptr);
        return map;
    }
}

TEST (ParameterControlMappings, ANewEditHasNoMappingsAndALoadedOneKeepsThoseItCanResolve)
{
    quellmark::testing::TestEngine testEngine;
    auto first = testEngine.createEdit();
    EXPECT_EQ (first->getParameterControlMappings().getNumMappings(), 0);
    EXPECT_EQ (first->getParameterControlMappings().getRowBeingLearnt(), -1);

    auto volume = first->getMasterVolumePlugin();
    ASSERT_NE (volume, nullptr);
    const auto ownerID = volume->itemID.toString();
    const auto paramID = volume->volParam->paramID;

    auto state = first->state.createCopy();
    first.reset();

    auto mappingsState = state.getOrCreateChildWithName (IDs::CONTROLLERMAPPINGS, nullptr);
    mappingsState.appendChild (makeMap (7, 1, paramID, ownerID), nullptr);
    mappingsState.appendChild (makeMap (10, 2, "volume", "12345"), nullptr);   // a plugin the edit doesn't have

    auto edit = testEngine.createEdit (state);
    auto& mappings = edit->getParameterControlMappings();

    ASSERT_EQ (mappings.getNumMappings(), 2);
    EXPECT_EQ (mappings.getControllerID (0), 7);
    EXPECT_EQ (mappings.getChannel (0), 1);
    EXPECT_EQ (mappings.getParameter (0), edit->getMasterVolumePlugin()->volParam);
    EXPECT_EQ (mappings.getControllerID (1), 10);
    EXPECT_EQ (mappings.getParameter (1), nullptr);

    // Saving writes the mappings that have a parameter, and only them.
    edit->getControllerMappingsState().setProperty ("stale", 1, nullptr);
    edit->flushState();

    auto saved = edit->getControllerMappingsState();
    EXPECT_EQ (saved.getNumProperties(), 0);
    ASSERT_EQ (saved.getNumChildren(), 1);
    EXPECT_TRUE (saved.getChild (0).isEquivalentTo (makeMap (7, 1, paramID, ownerID)));

    mappings.loadFrom (juce::ValueTree (IDs::CONTROLLERMAPPINGS));
    EXPECT_EQ (mappings.getNumMappings(), 0);
}
