#include "engine/plugins/PluginCache.h"
#include "engine/plugins/internal/VCAPlugin.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/AudioUtilities.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"

using namespace quellmark::engine;

TEST (VolumeAndPanPlugin, ParametersAreNamedForTrackOrMaster)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();

    struct Case { bool master; const char* volID; const char* volName; const char* panID; const char* panName; };

    for (auto c : { Case { false, "volume", "Volume", "pan", "Pan" },
                    Case { true, "master volume", "Master volume", "master pan", "Master pan" } })
    {
        VolumeAndPanPlugin::Ptr p (new VolumeAndPanPlugin ({ *edit, VolumeAndPanPlugin::create(), true }, c.master));
        auto params = p->getAutomatableParameters();

        ASSERT_EQ (params.size(), 2);
        EXPECT_EQ (params[0], p->volParam);
        EXPECT_EQ (params[1], p->panParam);
        EXPECT_EQ (p->volParam->paramID, c.volID);
        EXPECT_EQ (p->volParam->getParameterName(), c.volName);
        EXPECT_EQ (p->panParam->paramID, c.panID);
        EXPECT_EQ (p->panParam->getParameterName(), c.panName);

        EXPECT_EQ (p->volParam->valueRange.start, 0.0f);
        EXPECT_EQ (p->volParam->valueRange.end, 1.0f);
        EXPECT_EQ (p->panParam->valueRange.start, -1.0f);
        EXPECT_EQ (p->panParam->valueRange.end, 1.0f);

        // A new plugin sits at 0 dB, centred.
        EXPECT_FLOAT_EQ (p->volParam->getCurrentValue(), std::exp (-0.3f));
        EXPECT_EQ (p->panParam->getCurrentValue(), 0.0f);
        EXPECT_EQ (VolumeAndPanPlugin::create()[IDs::type].toString(), "volume");
    }
}

TEST (VolumeAndPanPlugin, ParametersAndStoredPropertiesStayInStep)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();

    auto state = VolumeAndPanPlugin::create();
    state.setProperty (IDs::volume, std::exp (-0.45), nullptr);
    auto plugin = edit->getPluginCache().getOrCreatePluginFor (state);
    auto* p = dynamic_cast<VolumeAndPanPlugin*> (plugin.get());
    ASSERT_NE (p, nullptr);

    // A stored value is read; a value set is stored, limited to the range.
    EXPECT_FLOAT_EQ (p->volParam->getCurrentValue(), std::exp (-0.45f));
    p->panParam->setParameter (-3.0f, juce::dontSendNotification);
    EXPECT_EQ (p->panParam->getCurrentValue(), -1.0f);
    EXPECT_EQ (static_cast<float> (state[IDs::pan]), -1.0f);

    // Undo and other writers of the tree reach the parameter.
    auto& um = edit->getUndoManager();
    um.beginNewTransaction();
    p->volParam->setParameter (1.0f, juce::sendNotificationSync);
    EXPECT_EQ (static_cast<float> (state[IDs::volume]), 1.0f);
    um.undo();
    EXPECT_FLOAT_EQ (p->volParam->getCurrentValue(), std::exp (-0.45f));

    state.setProperty (IDs::pan, 0.25f, nullptr);
    EXPECT_EQ (p->panParam->getCurrentValue(), 0.25f);

    // The VCA fader works the same way on its own parameter.
    auto vca = edit->getPluginCache().getOrCreatePluginFor (VCAPlugin::create());
    auto* v = dynamic_cast<VCAPlugin*> (vca.get());
    ASSERT_NE (v, nullptr);
    EXPECT_EQ (v->volParam->paramID, "vca");
    EXPECT_FLOAT_EQ (v->volParam->getCurrentValue(), decibelsToFaderPosition (0.0f));
}
