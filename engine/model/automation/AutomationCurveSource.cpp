#include "engine/model/automation/AutomationCurveSource.h"

#include "engine/model/automation/AutomatableEditItem.h"
#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/edit/Edit.h"
#include "engine/utilities/identifiers/AutomationIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        juce::ValueTree findCurveState (const AutomatableParameter& p)
        {
            for (auto child : p.automatableEditElement.getAutomationParentState())
                if (child.hasType (IDs::AUTOMATIONCURVE) && child[IDs::paramID].toString() == p.paramID)
                    return child;

            return {};
        }
    }

    // Tells the parameter about changes of the curve's points only; the parameter's own
    // listener may hear the same changes through the owner's state.
    struct AutomationCurveSource::CurveStateListener  : public juce::ValueTree::Listener
    {
        explicit CurveStateListener (AutomationCurveSource& s) : source (s) {}

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override
        {
            if (tree.getParent() == source.curve.state)
                source.parameter.curveHasChanged();
        }

        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override          { changedIfCurve (parent); }
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override   { changedIfCurve (parent); }
        void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override           { changedIfCurve (parent); }

        void changedIfCurve (const juce::ValueTree& tree)
        {
            if (tree == source.curve.state)
                source.parameter.curveHasChanged();
        }

        AutomationCurveSource& source;
    };

    AutomationCurveSource::AutomationCurveSource (AutomatableParameter& p)
        : AutomationSource (findCurveState (p)),
          parameter (p),
          curve (p.automatableEditElement.getAutomationParentState(), getSourceState(),
                 &p.automatableEditElement.edit.getUndoManager())
    {
        refreshTimer.setCallback ([this]
                                  {
                                      refreshTimer.stopTimer();
                                      updateInterpolatedPoints();
                                  });

        curve.setOwnerParameter (&p);
        curveHasPoints = curve.getNumPoints() > 0;

        curveListener = std::make_unique<CurveStateListener> (*this);
        curve.state.addListener (curveListener.get());

        startRefreshTimerUnlessLoading();
    }

    AutomationCurveSource::~AutomationCurveSource()
    {
        detach();
    }

    void AutomationCurveSource::detach()
    {
        // The parameter's owner (and with it the edit) may be gone from now on.
        detached = true;
        refreshTimer.stopTimer();

        if (curveListener != nullptr)
            curve.state.removeListener (curveListener.get());

        curveListener.reset();
    }

    void AutomationCurveSource::curveChanged()
    {
        curveHasPoints = curve.getNumPoints() > 0;
        pointsOutOfDate = true;
        startRefreshTimerUnlessLoading();
    }

    void AutomationCurveSource::startRefreshTimerUnlessLoading()
    {
        // While loading, the edit rebuilds every parameter's points once it is done.
        if (detached || parameter.automatableEditElement.edit.isStillLoading())
            return;

        // A running timer already covers this change: the rebuild reads the whole curve.
        if (! refreshTimer.isTimerRunning())
            refreshTimer.startTimer (10);
    }

    void AutomationCurveSource::updateInterpolatedPoints()
    {
        refreshTimer.stopTimer();
        pointsOutOfDate = false;

        // Built and freed outside the lock, so the audio thread misses at most a swap.
        std::vector<AutomationCurve::AutomationPoint> newPoints;
        const auto points = curve.getAllPoints();
        newPoints.reserve ((size_t) points.size());

        for (const auto& point : points)
            newPoints.push_back (point);

        {
            const juce::ScopedLock sl (interpolatedPointsLock);
            interpolatedPoints.swap (newPoints);
            hasInterpolatedPoints = true;
            cachedLookupTime = -1.0;
        }

        ++numRebuilds;
    }

    bool AutomationCurveSource::getValueAt (TimePosition time, float& value) noexcept
    {
        const juce::ScopedTryLock sl (interpolatedPointsLock);

        if (! sl.isLocked() || ! hasInterpolatedPoints || interpolatedPoints.empty())
            return false;

        const double t = time.inUnits();

        if (t != cachedLookupTime)
        {
            cachedValue = AutomationCurve::getValueAt (interpolatedPoints.data(), (int) interpolatedPoints.size(), time);
            cachedLookupTime = t;
        }

        value = cachedValue;
        return true;
    }
}
