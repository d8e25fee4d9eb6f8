#include "engine/model/tracks/TrackAutomationSection.h"

#include "engine/model/automation/AutomatableEditItem.h"
#include "engine/plugins/Plugin.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

#include <algorithm>
#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        constexpr double tolerance = 0.0001;
        constexpr float valueTolerance = 0.0001f;

        TimePosition secs (double t)    { return TimePosition::fromUnits (t); }

        // The shape of the last point at or before the time, 0 when there is none.
        float getShapeAtOrBefore (const AutomationCurve& curve, double time)
        {
            float shape = 0.0f;

            for (int i = 0; i < curve.getNumPoints(); ++i)
            {
                const auto p = curve.getPoint (i);

                if (p.time.inUnits() > time)
                    break;

                shape = p.curve;
            }

            return shape;
        }

        // Removes the points with start <= time < end, last first, each an undoable step.
        void removePointsFromTo (AutomationCurve& curve, double start, double end)
        {
            for (int i = curve.getNumPoints(); --i >= 0;)
            {
                const auto t = curve.getPointTime (i).inUnits();

                if (t >= start && t < end)
                    curve.removePoint (i);
            }
        }

        void clearSource (const TrackAutomationSection& section)
        {
            const auto s = section.position.getStart().inUnits();
            const auto t = section.position.getEnd().inUnits();

            for (auto& ap : section.activeParameters)
            {
                auto& curve = ap.parameter->getCurve();

                const auto vb = curve.getValueAt (secs (s - tolerance));
                const auto va = curve.getValueAt (secs (t + tolerance));
                const auto ce = getShapeAtOrBefore (curve, t + tolerance);

                removePointsFromTo (curve, s - tolerance, t + tolerance);

                // The gap holds the lower of the two boundary values.
                curve.addPoint (secs (s), vb, 0.0f);

                if (std::abs (vb - va) >= valueTolerance)
                {
                    if (vb > va)
                        curve.addPoint (secs (s), va, 0.0f);
                    else
                        curve.addPoint (secs (t), vb, 0.0f);
                }

                curve.addPoint (secs (t), va, ce);
                curve.removeRedundantPoints ({ secs (s - tolerance), secs (t + tolerance) });
            }
        }

        void pasteIntoDestination (const TrackAutomationSection& section, TimeDuration offset)
        {
            const auto s = section.position.getStart().inUnits();
            const auto t = section.position.getEnd().inUnits();
            const auto s2 = s + offset.inUnits();
            const auto t2 = t + offset.inUnits();

            for (auto& ap : section.activeParameters)
            {
                auto* dest = section.dst == section.src ? &ap.parameter->getCurve()
                                                        : findMatchingAutomationCurve (*section.dst, *ap.parameter);

                if (dest == nullptr)
                    continue;

                auto& snapshot = *ap.curve;

                const auto cs = getShapeAtOrBefore (snapshot, s - tolerance);
                const auto ce = getShapeAtOrBefore (snapshot, t + tolerance);
                const auto sb = snapshot.getValueAt (secs (s - tolerance));
                const auto sa = snapshot.getValueAt (secs (t + tolerance));
                const auto db = dest->getValueAt (secs (s2 - tolerance));
                const auto da = dest->getValueAt (secs (t2 + tolerance));

                juce::Array<AutomationCurve::AutomationPoint> pasted;

                for (int i = 0; i < snapshot.getNumPoints(); ++i)
                {
                    const auto p = snapshot.getPoint (i);

                    if (p.time.inUnits() >= s - tolerance && p.time.inUnits() <= t + tolerance)
                        pasted.add (p);
                }

                removePointsFromTo (*dest, s2 - tolerance, t2 + tolerance);

                for (auto& p : pasted)
                    dest->addPoint (p.time + offset, p.value, p.curve);

                const auto atStart = dest->getPointsInRegion ({ secs (s2 - tolerance), secs (s2 + tolerance) });
                const auto atEnd = dest->getPointsInRegion ({ secs (t2 - tolerance), secs (t2 + tolerance) });

                removePointsFromTo (*dest, s2 - tolerance, s2 + tolerance);
                removePointsFromTo (*dest, t2 - tolerance, t2 + tolerance);

                // Points at the same time follow the ones already there, so the curve jumps
                // from the destination's own value to the pasted one and back.
                dest->addPoint (secs (s2), db, cs);
                dest->addPoint (secs (s2), sb, cs);

                for (auto& p : atStart)
                    dest->addPoint (secs (s2), p.value, p.curve);

                for (auto& p : atEnd)
                    dest->addPoint (secs (t2), p.value, p.curve);

                dest->addPoint (secs (t2), sa, ce);
                dest->addPoint (secs (t2), da, ce);

                dest->removeRedundantPoints ({ secs (s2 - tolerance), secs (t2 + tolerance) });
            }
        }

        void captureParameters (TrackAutomationSection& section)
        {
            for (auto* item : section.src->getAllAutomatableEditItems())
            {
                for (auto* param : item->getAutomatableParameters())
                {
                    auto& curve = param->getCurve();

                    if (curve.getNumPoints() == 0)
                        continue;

                    // Written without undo: it only names the curve's parameter.
                    curve.state.setProperty (IDs::paramID, param->paramID, nullptr);
                    section.activeParameters.push_back ({ param, nullptr });
                }
            }

            // Snapshots, so that clearing the source doesn't change what gets pasted.
            for (auto& ap : section.activeParameters)
            {
                auto& live = ap.parameter->getCurve();
                ap.curve = std::make_shared<AutomationCurve> (live.state.createCopy(), nullptr);
                ap.curve->setOwnerParameter (ap.parameter.get());
            }
        }

        void showSameLanes (const std::vector<TrackAutomationSection>& sections)
        {
            juce::Array<Track*> sources;

            for (auto& section : sections)
            {
                if (section.src == section.dst || sources.contains (section.src.get()))
                    continue;

                sources.add (section.src.get());

                if (auto* shown = section.src->getCurrentlyShownAutoParam())
                {
                    const auto fullName = shown->getFullName();

                    for (auto* param : section.dst->getAllAutomatableParams())
                    {
                        if (param->getFullName() == fullName)
                        {
                            section.dst->setShownAutomationParameter (param);
                            break;
                        }
                    }
                }
            }
        }
    }

    //==============================================================================
    TrackAutomationSection::TrackAutomationSection (TimeRange range, Track* source, Track* destination)
        : position (range), src (source), dst (destination)
    {
        JUCE_ASSERT_MESSAGE_THREAD
    }

    bool TrackAutomationSection::mergeIn (std::vector<TrackAutomationSection>& sections) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        for (auto& entry : sections)
        {
            if (entry.src != src || entry.dst != dst)
                continue;

            if (entry.position.getEnd().inUnits() + tolerance > position.getStart().inUnits()
                && position.getEnd().inUnits() > entry.position.getStart().inUnits() - tolerance)
            {
                entry.position = entry.position.getUnionWith (position);

                for (auto& ap : activeParameters)
                {
                    const bool held = std::any_of (entry.activeParameters.begin(), entry.activeParameters.end(),
                                                   [&ap] (const ActiveParameter& other) { return other.parameter == ap.parameter; });

                    if (! held)
                        entry.activeParameters.push_back (ap);
                }

                return true;
            }
        }

        return false;
    }

    //==============================================================================
    void moveAutomation (const std::vector<TrackAutomationSection>& origSections, TimeDuration offset, bool copy)
    {
        if (origSections.empty())
            return;

        std::vector<TrackAutomationSection> sections;

        for (auto& section : origSections)
        {
            if (section.src == nullptr || section.dst == nullptr)
            {
                jassertfalse;   // a section needs both tracks
                continue;
            }

            if (! section.mergeIn (sections))
                sections.push_back (section);
        }

        for (auto& section : sections)
            captureParameters (section);

        if (! copy)
            for (auto& section : sections)
                clearSource (section);

        for (auto& section : sections)
            pasteIntoDestination (section, offset);

        showSameLanes (sections);
    }

    AutomationCurve* findMatchingAutomationCurve (Track& destination, const AutomatableParameter& param)
    {
        auto* plugin = dynamic_cast<Plugin*> (&param.automatableEditElement);

        if (plugin == nullptr)
            return nullptr;

        const auto pluginName = plugin->getName();
        const auto index = plugin->getAutomatableParameters().indexOf (&param);

        if (index < 0)
            return nullptr;

        for (auto* p : destination.getAllPlugins())
            if (p->getName() == pluginName && index < p->getNumAutomatableParameters())
                return &p->getAutomatableParameter (index)->getCurve();

        return nullptr;
    }
}
