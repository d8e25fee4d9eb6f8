#include "engine/model/automation/MacroParameterList.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <thread>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    struct CountingListener  : public AutomatableParameter::Listener
    {
        void currentValueChanged (AutomatableParameter&) override     { ++calls; }
        int calls = 0;
    };
}

TEST (AutomatableParameter, AValueSetOnAnotherThreadIsReadAtOnceAndStoredLater)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();
    auto plugin = edit->getPluginCache().getOrCreatePluginFor (VolumeAndPanPlugin::create());
    auto* p = dynamic_cast<VolumeAndPanPlugin*> (plugin.get());
    ASSERT_NE (p, nullptr);

    CountingListener listener;
    p->volParam->addListener (&listener);

    std::thread audioThread ([param = p->volParam]
    {
        for (int i = 1; i <= 100; ++i)
            param->setParameter ((float) i / 100.0f, juce::sendNotificationAsync);
    });
    audioThread.join();

    // The audio thread's value is visible at once; the tree and the listeners catch up
    // on the message thread, with one coalesced notification.
    EXPECT_EQ (p->volParam->getCurrentValue(), 1.0f);
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([p] { return static_cast<float> (p->state[IDs::volume]) == 1.0f; }));
    quellmark::testing::runDispatchLoopFor (50);
    EXPECT_EQ (listener.calls, 1);

    // Without notification the value is stored but nobody is told.
    p->volParam->setParameter (0.5f, juce::dontSendNotification);
    quellmark::testing::runDispatchLoopFor (50);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (static_cast<float> (p->state[IDs::volume]), 0.5f);

    p->volParam->removeListener (&listener);
    EXPECT_EQ (p->volParam->getFullName(), p->getName() + " >> Volume");
    EXPECT_EQ (p->volParam->valueToString (12.3456f), "12.346");
}

TEST (MacroParameterList, FollowsItsMacroParameterChildren)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();

    juce::ValueTree owner (IDs::TRACK);
    auto macros = owner.getOrCreateChildWithName (IDs::MACROPARAMETERS, nullptr);
    macros.appendChild (juce::ValueTree (IDs::MACROPARAMETER, { { IDs::name, "Drive" }, { IDs::value, 0.75 } }), nullptr);

    MacroParameterElement element (*edit, owner);
    auto& list = element.getMacroParameterList();
    EXPECT_EQ (list.state, macros);

    auto params = list.getMacroParameters();
    ASSERT_EQ (params.size(), 1);
    EXPECT_EQ (params[0]->getParameterName(), "Drive");
    EXPECT_EQ (params[0]->getCurrentValue(), 0.75f);
    EXPECT_TRUE (params[0]->macroParameterID.isValid());
    EXPECT_EQ (params[0]->paramID, params[0]->macroParameterID.toString());
    EXPECT_EQ (list.getAutomatableParameters().size(), 1);

    macros.appendChild (juce::ValueTree (IDs::MACROPARAMETER), nullptr);
    EXPECT_EQ (list.getMacroParameters().size(), 2);
    EXPECT_EQ (list.getAutomatableParameters().size(), 2);

    macros.removeChild (0, nullptr);
    ASSERT_EQ (list.getMacroParameters().size(), 1);
    EXPECT_NE (list.getMacroParameters()[0], params[0]);
}
