#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/automation/AutomatableParameter.h"
#include "engine/utilities/Identifiers.h"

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

    void AutomationCurve::setOwnerParameter (AutomatableParameter* p)
    {
        ownerParameter = p;

        if (p != nullptr && getParameterID().isEmpty())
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
            {
                const auto span = (next.time - previous.time).inUnits();
                const auto proportion = span > 0.0 ? (float) ((time - previous.time).inUnits() / span) : 1.0f;
                return previous.value + (next.value - previous.value) * shapeProportion (proportion, previous.curve);
            }

            previous = next;
        }

        return previous.value;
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
        return index;
    }

    void AutomationCurve::removePoint (int index)
    {
        auto p = getPointState (index);

        if (p.isValid())
            state.removeChild (p, undoManager);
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
