#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/automation/AutomatableParameter.h"
#include "engine/utilities/identifiers/AutomationIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        // The share of the way from one point to the next reached at 'proportion'
        // of the time between them, for the first point's curve.
        float shapeProportion (float proportion, float curve)
        {
            if (curve >= 1.0f)
                return 0.0f;

            if (curve <= -1.0f)
                return 1.0f;

            if (curve > 0.0f)
                return std::pow (proportion, 1.0f / (1.0f - curve));

            if (curve < 0.0f)
                return 1.0f - std::pow (1.0f - proportion, 1.0f / (1.0f + curve));

            return proportion;
        }

        float interpolate (const AutomationCurve::AutomationPoint& previous,
                           const AutomationCurve::AutomationPoint& next, TimePosition time) noexcept
        {
            const auto span = (next.time - previous.time).inUnits();
            const auto proportion = span > 0.0 ? (float) ((time - previous.time).inUnits() / span) : 1.0f;
            return previous.value + (next.value - previous.value) * shapeProportion (proportion, previous.curve);
        }
    }

    AutomationCurve::AutomationCurve()
        : state (IDs::AUTOMATIONCURVE)
    {
    }

    AutomationCurve::AutomationCurve (const juce::ValueTree& v, juce::UndoManager* um)
        : state (v), undoManager (um)
    {
        jassert (state.hasType (IDs::AUTOMATIONCURVE));
    }

    AutomationCurve::AutomationCurve (const juce::ValueTree& parent, const juce::ValueTree& v, juce::UndoManager* um)
        : state (v.isValid() ? v : juce::ValueTree (IDs::AUTOMATIONCURVE)), undoManager (um), parentState (parent)
    {
        jassert (state.hasType (IDs::AUTOMATIONCURVE));
    }

    void AutomationCurve::updateParentAttachment()
    {
        if (! parentState.isValid())
            return;

        const bool attached = state.getParent() == parentState;
        const bool hasPoints = getNumPoints() > 0;

        if (hasPoints && ! attached)
        {
            if (state.getParent().isValid())
                state.getParent().removeChild (state, undoManager);

            parentState.appendChild (state, undoManager);
        }
        else if (! hasPoints && attached)
        {
            parentState.removeChild (state, undoManager);
        }
    }

    void AutomationCurve::setOwnerParameter (AutomatableParameter* p)
    {
        ownerParameter = p;

        // Without undo: this only records whose curve it is. Listeners hear of it only
        // when the id really changes.
        if (p != nullptr)
            state.setProperty (IDs::paramID, p->paramID, nullptr);
    }

    juce::Range<float> AutomationCurve::getValueRange() const
    {
        if (ownerParameter == nullptr)
            return { 0.0f, 1.0f };

        const auto start = ownerParameter->valueRange.start;
        return { start, juce::jmax (start, ownerParameter->valueRange.end) };
    }

    juce::String AutomationCurve::getParameterID() const          { return state[IDs::paramID].toString(); }
    void AutomationCurve::setParameterID (const juce::String& id) { state.setProperty (IDs::paramID, id, undoManager); }

    //==============================================================================
    juce::ValueTree AutomationCurve::getPointState (int index) const
    {
        int n = 0;

        for (auto child : state)
            if (child.hasType (IDs::POINT) && n++ == index)
                return child;

        return {};
    }

    int AutomationCurve::getNumPoints() const
    {
        int n = 0;

        for (auto child : state)
            if (child.hasType (IDs::POINT))
                ++n;

        return n;
    }

    AutomationCurve::AutomationPoint AutomationCurve::getPoint (int index) const
    {
        auto p = getPointState (index);

        if (! p.isValid())
            return {};

        return { TimePosition::fromUnits ((double) p[IDs::t]), (float) p[IDs::v], (float) p[IDs::c] };
    }

    TimePosition AutomationCurve::getPointTime (int index) const    { return getPoint (index).time; }
    float AutomationCurve::getPointValue (int index) const          { return getPoint (index).value; }
    float AutomationCurve::getPointCurve (int index) const          { return getPoint (index).curve; }

    TimePosition AutomationCurve::getLastPointTime() const
    {
        const auto num = getNumPoints();
        return num > 0 ? getPointTime (num - 1) : TimePosition();
    }

    float AutomationCurve::getValueAt (TimePosition time) const
    {
        const auto num = getNumPoints();

        if (num == 0)
            return 0.0f;

        auto previous = getPoint (0);

        if (time <= previous.time)
            return previous.value;

        for (int i = 1; i < num; ++i)
        {
            const auto next = getPoint (i);

            if (time < next.time)
                return interpolate (previous, next, time);

            previous = next;
        }

        return previous.value;
    }

    float AutomationCurve::getValueAt (const AutomationPoint* points, int numPoints, TimePosition time) noexcept
    {
        if (points == nullptr || numPoints <= 0)
            return 0.0f;

        if (time <= points[0].time)
            return points[0].value;

        for (int i = 1; i < numPoints; ++i)
            if (time < points[i].time)
                return interpolate (points[i - 1], points[i], time);

        return points[numPoints - 1].value;
    }

    juce::Array<AutomationCurve::AutomationPoint> AutomationCurve::getAllPoints() const
    {
        juce::Array<AutomationPoint> points;

        for (auto child : state)
            if (child.hasType (IDs::POINT))
                points.add ({ TimePosition::fromUnits ((double) child[IDs::t]), (float) child[IDs::v], (float) child[IDs::c] });

        return points;
    }

    //==============================================================================
    int AutomationCurve::addPoint (TimePosition time, float value, float curve)
    {
        const auto num = getNumPoints();
        int index = 0;

        while (index < num && getPointTime (index) <= time)
            ++index;

        juce::ValueTree point (IDs::POINT);
        point.setProperty (IDs::t, time.inUnits(), nullptr);
        point.setProperty (IDs::v, value, nullptr);
        point.setProperty (IDs::c, curve, nullptr);

        // Children of other types may sit between the points, so insert relative to
        // the point that will follow the new one.
        const auto following = getPointState (index);
        state.addChild (point, following.isValid() ? state.indexOf (following) : -1, undoManager);
        updateParentAttachment();
        return index;
    }

    void AutomationCurve::removePoint (int index)
    {
        auto p = getPointState (index);

        if (p.isValid())
        {
            state.removeChild (p, undoManager);
            updateParentAttachment();
        }
    }

    juce::Array<AutomationCurve::AutomationPoint> AutomationCurve::getPointsInRegion (TimeRange range) const
    {
        juce::Array<AutomationPoint> points;

        for (int i = 0; i < getNumPoints(); ++i)
        {
            const auto p = getPoint (i);

            if (p.time >= range.getStart() && p.time < range.getEnd())
                points.add (p);
        }

        return points;
    }

    int AutomationCurve::countPointsInRegion (TimeRange range) const
    {
        int n = 0;

        for (const auto& p : getAllPoints())
            if (p.time >= range.getStart() && p.time < range.getEnd())
                ++n;

        return n;
    }

    void AutomationCurve::removeRedundantPoints (TimeRange range)
    {
        constexpr double timeTolerance = 0.0001;
        constexpr float valueTolerance = 0.0001f;

        for (int i = getNumPoints(); --i >= 0;)
        {
            const auto num = getNumPoints();

            if (num < 2)
                break;

            if (i >= num)
                continue;

            const auto p = getPoint (i);

            if (p.time < range.getStart() || p.time >= range.getEnd())
                continue;

            const bool hasPrevious = i > 0, hasNext = i + 1 < num;
            const auto previous = hasPrevious ? getPoint (i - 1) : p;
            const auto next = hasNext ? getPoint (i + 1) : p;

            auto sameValue = [&] (const AutomationPoint& other) { return std::abs (other.value - p.value) < valueTolerance; };
            auto sameTime  = [&] (const AutomationPoint& other) { return std::abs ((other.time - p.time).inUnits()) < timeTolerance; };

            const bool flat = sameValue (previous) && sameValue (next);
            const bool duplicatesNext = hasNext && sameValue (next) && sameTime (next);
            const bool betweenPointsAtItsTime = hasPrevious && hasNext && sameTime (previous) && sameTime (next);

            if (flat || duplicatesNext || betweenPointsAtItsTime)
                removePoint (i);
        }
    }

    void AutomationCurve::removePointsInRegion (TimeRange range)
    {
        for (int i = getNumPoints(); --i >= 0;)
        {
            const auto t = getPointTime (i);

            if (t >= range.getStart() && t <= range.getEnd())
                removePoint (i);
        }
    }

    void AutomationCurve::setPointTime (int index, TimePosition time)
    {
        const auto p = getPoint (index);

        if (! getPointState (index).isValid())
            return;

        removePoint (index);
        addPoint (time, p.value, p.curve);
    }

    void AutomationCurve::mergeOtherCurve (const AutomationCurve& source, TimeRange destinationRange, TimePosition sourceStart)
    {
        removePointsInRegion (destinationRange);

        const auto shift = destinationRange.getStart() - sourceStart;
        const auto sourceEnd = sourceStart + destinationRange.getLength();

        for (int i = 0; i < source.getNumPoints(); ++i)
        {
            const auto p = source.getPoint (i);

            if (p.time >= sourceStart && p.time <= sourceEnd)
                addPoint (p.time + shift, p.value, p.curve);
        }
    }
}
