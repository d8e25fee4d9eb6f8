#pragma once

#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/Time.h"

#include <memory>
#include <vector>

namespace quellmark::engine
{
    //==============================================================================
    /**
        A time range of a track whose automation travels with clips that move, from the
        source track to the destination track (the same one when the clips stay).

        Callers describe each moved range with one of these and pass the list to
        moveAutomation(). Message thread only.
    */
    struct TrackAutomationSection
    {
        /** An automated parameter of the source track with a snapshot of its curve. */
        struct ActiveParameter
        {
            AutomatableParameter::Ptr parameter;
            std::shared_ptr<AutomationCurve> curve;
        };

        TrackAutomationSection() = default;
        TrackAutomationSection (TimeRange, Track* source, Track* destination);

        /** Grows the first entry with the same tracks whose range overlaps this one
            (within 0.0001 s) to cover both, taking over the parameters it lacks.
            Returns false when there is no such entry. */
        bool mergeIn (std::vector<TrackAutomationSection>&) const;

        TimeRange position;
        Track::Ptr src, dst;
        std::vector<ActiveParameter> activeParameters;
    };

    /** Moves (or copies) the automation under the sections by the offset: captures every
        automated parameter of the source tracks, clears the source ranges unless copying,
        writes the captured points into the destination ranges with clean jumps at both
        ends, and has destination lanes show what their source lanes showed. */
    void moveAutomation (const std::vector<TrackAutomationSection>&, TimeDuration offset, bool copy);

    /** The curve of the destination's parameter that matches a plugin parameter: the
        parameter at the same index of the first plugin of that name that has one. Null
        for parameters not owned by a plugin, or when nothing matches. */
    AutomationCurve* findMatchingAutomationCurve (Track& destination, const AutomatableParameter&);
}
