#include "engine/model/automation/AutomationCurveSource.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/PluginManager.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/identifiers/AutomationIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quellmark::engine;

namespace
{
    TimePosition at (double s)  { return TimePosition::fromUnits (s); }

    // The value a render thread would set, which reads only the playback copy of the points.
    float valueOnAnotherThread (AutomatableParameter& p, double time)
    {
        std::thread renderThread ([&p, time] { p.updateFromAutomationAtTime (at (time)); });
        renderThread.join();
        return p.getCurrentValue();
    }

    int countCurves (const juce::ValueTree& state)
    {
        int n = 0;

        for (auto child : state)
            if (child.hasType (IDs::AUTOMATIONCURVE))
                ++n;

        return n;
    }
}

TEST (AutomationCurveSource, AParameterFindsItsOwnCurveOrStartsAnEmptyOneOutsideTheOwner)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();

    auto state = VolumeAndPanPlugin::create();
    juce::ValueTree panCurve (IDs::AUTOMATIONCURVE, { { IDs::paramID, "pan" } });
    panCurve.appendChild (juce::ValueTree (IDs::POINT, { { IDs::t, 0.0 }, { IDs::v, 0.5f }, { IDs::c, 0.0f } }), nullptr);
    state.appendChild (panCurve, nullptr);

    auto plugin = edit->getPluginCache().getOrCreatePluginFor (state);
    auto* p = dynamic_cast<VolumeAndPanPlugin*> (plugin.get());
    ASSERT_NE (p, nullptr);

    // The pan curve is the stored one.
    EXPECT_EQ (p->panParam->getCurve().state, panCurve);
    EXPECT_EQ (p->panParam->getCurve().getNumPoints(), 1);
    EXPECT_TRUE (p->panParam->isAutomationActive());

    // The volume has none: its empty curve carries its id but stays out of the owner.
    const auto& volumeCurve = p->volParam->getCurve();
    EXPECT_EQ (volumeCurve.state[IDs::paramID].toString(), "volume");
    EXPECT_EQ (volumeCurve.getNumPoints(), 0);
    EXPECT_FALSE (volumeCurve.state.getParent().isValid());
    EXPECT_FALSE (p->volParam->isAutomationActive());
    EXPECT_EQ (countCurves (p->state), 1);

    // Its first point puts it there.
    p->volParam->getCurve().addPoint (at (0.0), 0.25f, 0.0f);
    EXPECT_EQ (volumeCurve.state.getParent(), p->state);
    EXPECT_EQ (countCurves (p->state), 2);
}

TEST (AutomationCurveSource, ABurstOfCurveEditsRebuildsThePlaybackPointsOnce)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();
    auto plugin = edit->getPluginCache().getOrCreatePluginFor (VolumeAndPanPlugin::create());
    auto* p = dynamic_cast<VolumeAndPanPlugin*> (plugin.get());
    ASSERT_NE (p, nullptr);

    auto& source = p->volParam->getCurveSource();
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return source.areInterpolatedPointsUpToDate(); }));
    const int rebuildsBefore = source.getNumInterpolatedPointRebuilds();

    // Several edits without the message loop running in between, so well within 10 ms.
    auto& curve = p->volParam->getCurve();
    curve.addPoint (at (0.0), 0.2f, 0.0f);
    curve.addPoint (at (2.0), 0.8f, 0.0f);
    curve.addPoint (at (4.0), 0.1f, 0.0f);
    curve.setPointTime (1, at (1.0));
    curve.removePoint (2);

    EXPECT_TRUE (p->volParam->isAutomationActive());
    EXPECT_TRUE (source.isRefreshTimerRunning());
    EXPECT_FALSE (source.areInterpolatedPointsUpToDate());
    EXPECT_EQ (source.getNumInterpolatedPointRebuilds(), rebuildsBefore);

    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return source.areInterpolatedPointsUpToDate(); }));
    quellmark::testing::runDispatchLoopFor (50);
    EXPECT_EQ (source.getNumInterpolatedPointRebuilds(), rebuildsBefore + 1);
    EXPECT_FALSE (source.isRefreshTimerRunning());

    // The copy holds the final curve: 0.2 at 0 s rising to 0.8 at 1 s.
    EXPECT_NEAR (valueOnAnotherThread (*p->volParam, 0.5), 0.5f, 1.0e-5f);
    EXPECT_NEAR (valueOnAnotherThread (*p->volParam, 3.0), 0.8f, 1.0e-5f);
}

TEST (AutomationCurveSource, CurveEditsWhileLoadingStartNoTimerAndAreRebuiltOnceLoaded)
{
    quellmark::testing::TestEngine testEngine;

    struct Seen
    {
        bool wasLoading = false, timerRan = true;
        int rebuilds = -1;
        AutomatableParameter::Ptr param;
    };

    // A plugin type that edits its volume curve while the edit that holds it loads.
    struct EditingVolumeType  : public PluginManager::BuiltInType
    {
        explicit EditingVolumeType (Seen& s) : BuiltInType ("curveEditedWhileLoading"), seen (s) {}

        Plugin::Ptr create (const PluginCreationInfo& info) override
        {
            auto* plugin = new VolumeAndPanPlugin (info);
            auto& curve = plugin->volParam->getCurve();
            curve.addPoint (at (0.0), 0.0f, 0.0f);
            curve.addPoint (at (2.0), 1.0f, 0.0f);
            curve.addPoint (at (4.0), 0.5f, 0.0f);

            auto& source = plugin->volParam->getCurveSource();
            seen.wasLoading = info.edit.isStillLoading();
            seen.timerRan = source.isRefreshTimerRunning();
            seen.rebuilds = source.getNumInterpolatedPointRebuilds();
            seen.param = plugin->volParam;
            return plugin;
        }

        Seen& seen;
    };

    Seen seen;
    testEngine.engine.getPluginManager().addBuiltInType (std::make_unique<EditingVolumeType> (seen));

    juce::ValueTree state (IDs::EDIT);
    juce::ValueTree track (IDs::TRACK);
    track.appendChild (juce::ValueTree (IDs::PLUGIN, { { IDs::type, "curveEditedWhileLoading" } }), nullptr);
    state.appendChild (track, nullptr);

    auto edit = testEngine.createEdit (state);
    ASSERT_NE (seen.param, nullptr);
    EXPECT_TRUE (seen.wasLoading);
    EXPECT_FALSE (seen.timerRan);
    EXPECT_EQ (seen.rebuilds, 0);

    // Loading has finished: one rebuild, and no timer left to make another.
    auto& source = seen.param->getCurveSource();
    EXPECT_FALSE (edit->isStillLoading());
    EXPECT_EQ (source.getNumInterpolatedPointRebuilds(), 1);
    EXPECT_TRUE (source.areInterpolatedPointsUpToDate());
    quellmark::testing::runDispatchLoopFor (50);
    EXPECT_EQ (source.getNumInterpolatedPointRebuilds(), 1);

    EXPECT_NEAR (valueOnAnotherThread (*seen.param, 1.0), 0.5f, 1.0e-5f);
    EXPECT_NEAR (valueOnAnotherThread (*seen.param, 3.0), 0.75f, 1.0e-5f);
}
