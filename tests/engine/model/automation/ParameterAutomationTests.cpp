#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/automation/AutomationCurveSource.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/identifiers/AutomationIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quellmark::engine;

namespace
{
    TimePosition at (double s)  { return TimePosition::fromUnits (s); }

    struct CurveListener  : public AutomatableParameter::Listener
    {
        void currentValueChanged (AutomatableParameter&) override   {}
        void curveHasChanged (AutomatableParameter&) override       { ++curveChanges; }
        int curveChanges = 0;
    };
}

TEST (ParameterAutomation, PointsOnACurveDriveTheParameterAndTheActiveFlag)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();
    auto plugin = edit->getPluginCache().getOrCreatePluginFor (VolumeAndPanPlugin::create());
    auto* p = dynamic_cast<VolumeAndPanPlugin*> (plugin.get());
    ASSERT_NE (p, nullptr);

    CurveListener listener;
    p->volParam->addListener (&listener);
    EXPECT_FALSE (p->isAutomationActive());

    auto& curve = p->volParam->getCurve();
    curve.addPoint (at (2.0), 0.2f, 0.0f);
    curve.addPoint (at (0.0), 0.8f, 0.0f);
    EXPECT_GE (listener.curveChanges, 2);
    EXPECT_TRUE (p->isAutomationActive());
    EXPECT_FALSE (p->panParam->isAutomationActive());

    EXPECT_EQ (curve.countPointsInRegion ({ at (0.0), at (2.0) }), 1);
    EXPECT_EQ (curve.countPointsInRegion ({ at (0.0), at (2.5) }), 2);

    // Set from another thread, as a render thread would, once the playback copy of
    // the points has caught up.
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([p]
    {
        return p->volParam->getCurveSource().areInterpolatedPointsUpToDate();
    }));
    std::thread renderThread ([p] { p->updateParametersAtTime (at (1.0)); });
    renderThread.join();
    EXPECT_NEAR (p->volParam->getCurrentValue(), 0.5f, 1.0e-5f);
    EXPECT_NE (p->lastTimeOfParameterUpdate.load(), 0u);

    // The stored property follows on the message thread.
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([p]
    {
        return std::abs ((float) p->state[IDs::volume] - 0.5f) < 1.0e-5f;
    }));

    // Without points the curve no longer drives the parameter.
    curve.removePoint (1);
    curve.removePoint (0);
    EXPECT_FALSE (p->isAutomationActive());
    p->volParam->setParameter (0.3f, juce::dontSendNotification);
    p->updateParametersAtTime (at (0.0));
    EXPECT_EQ (p->volParam->getCurrentValue(), 0.3f);

    p->volParam->removeListener (&listener);
}

TEST (ParameterAutomation, AutomationLoadedWithThePluginIsFoundWhenFlagsAreUpdated)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();

    auto state = VolumeAndPanPlugin::create();
    juce::ValueTree curveState (IDs::AUTOMATIONCURVE, { { IDs::paramID, "pan" } });
    curveState.appendChild (juce::ValueTree (IDs::POINT, { { IDs::t, 0.0 }, { IDs::v, -1.0f }, { IDs::c, 0.0f } }), nullptr);
    curveState.appendChild (juce::ValueTree (IDs::POINT, { { IDs::t, 4.0 }, { IDs::v, 1.0f }, { IDs::c, 0.0f } }), nullptr);
    state.appendChild (curveState, nullptr);

    auto plugin = edit->getPluginCache().getOrCreatePluginFor (state);
    auto* p = dynamic_cast<VolumeAndPanPlugin*> (plugin.get());
    ASSERT_NE (p, nullptr);

    p->updateActiveParameters();
    EXPECT_TRUE (p->isAutomationActive());
    EXPECT_TRUE (p->panParam->isAutomationActive());

    p->updateParametersAtTime (at (3.0));
    EXPECT_NEAR (p->panParam->getCurrentValue(), 0.5f, 1.0e-5f);

    // Undoing a change of the loaded curve reaches the playback copy too.
    auto& um = edit->getUndoManager();
    um.beginNewTransaction();
    p->panParam->getCurve().addPoint (at (3.0), 0.0f, 0.0f);
    p->updateParametersAtTime (at (3.0));
    EXPECT_NEAR (p->panParam->getCurrentValue(), 0.0f, 1.0e-5f);

    um.undo();
    p->updateParametersAtTime (at (3.0));
    EXPECT_NEAR (p->panParam->getCurrentValue(), 0.5f, 1.0e-5f);
}
