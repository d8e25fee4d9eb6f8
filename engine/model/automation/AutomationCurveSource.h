#pragma once

#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/automation/AutomationSource.h"
#include "engine/utilities/LambdaTimer.h"

#include <atomic>
#include <memory>
#include <vector>

namespace quellmark::engine
{
    class AutomatableParameter;

    //==============================================================================
    /**
        A parameter's automation curve as a source of its value during playback.

        The curve lives in the value tree, which only the message thread may read, so
        the source keeps a copy of its points (the interpolated points) for the audio
        thread. Changes of the curve mark that copy out of date and start a 10 ms timer
        that rebuilds it, so a burst of edits costs one rebuild; while the edit is still
        loading no timer starts, and the edit rebuilds every copy once when it is done.
    */
    class AutomationCurveSource  : public AutomationSource
    {
    public:
        /** Finds the parameter's curve in its owner's state, or starts an empty one that
            joins the owner's state only once it has points. */
        explicit AutomationCurveSource (AutomatableParameter&);
        ~AutomationCurveSource() override;

        AutomatableParameter& parameter;
        AutomationCurve curve;

        //==============================================================================
        /** True while the curve has points. Any thread. */
        bool isActive() const noexcept override         { return curveHasPoints.load (std::memory_order_relaxed); }

        /** The curve's value from the interpolated points. Gives nothing while they are
            being replaced or there are none, so the caller keeps its last value. */
        bool getValueAt (TimePosition, float& value) noexcept override;

        //==============================================================================
        /** Rebuilds the interpolated points from the curve. Message thread. */
        void updateInterpolatedPoints();

        /** Notes that the curve changed: the interpolated points are out of date and,
            unless the edit is still loading, the refresh timer starts. Message thread. */
        void curveChanged();

        /** False from a curve change until the interpolated points are rebuilt. */
        bool areInterpolatedPointsUpToDate() const noexcept     { return ! pointsOutOfDate.load(); }

        bool isRefreshTimerRunning() const                      { return refreshTimer.isTimerRunning(); }

        /** How many times the interpolated points were rebuilt; for diagnostics. */
        int getNumInterpolatedPointRebuilds() const noexcept    { return numRebuilds.load(); }

        /** Stops listening to the curve and refreshing; called as the parameter's owner goes. */
        void detach();

    private:
        struct CurveStateListener;
        std::unique_ptr<CurveStateListener> curveListener;

        LambdaTimer refreshTimer;
        juce::CriticalSection interpolatedPointsLock;
        std::vector<AutomationCurve::AutomationPoint> interpolatedPoints;     // under the lock
        bool hasInterpolatedPoints = false;                                   // under the lock
        double cachedLookupTime = -1.0;                                       // under the lock
        float cachedValue = 0.0f;                                             // under the lock

        std::atomic<bool> curveHasPoints { false }, pointsOutOfDate { true };
        std::atomic<int> numRebuilds { 0 };
        bool detached = false;

        void startRefreshTimerUnlessLoading();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationCurveSource)
    };
}
