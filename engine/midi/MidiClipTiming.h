#pragma once

#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/utilities/Time.h"

namespace quellmark::engine
{
    /** The beats and times of a MIDI clip that placing its events needs, read once:
        the content start (clip start - offset), the clip's start and end, the loop
        start and the clip's quantisation. */
    struct MidiClipTiming
    {
        explicit MidiClipTiming (const MidiClip& c)
            : clip (c),
              tempo (c.edit.getTempoSequence()),
              position (c.getPosition()),
              contentStartBeat (tempo.toBeats (position.getStartOfSource())),
              clipStartBeat (tempo.toBeats (position.getStart())),
              clipEndBeat (tempo.toBeats (position.getEnd())),
              loopStartBeat (c.getLoopStartBeats())
        {
        }

        /** The clip's quantisation applied to a beat of the edit, to the nearest grid point. */
        BeatPosition quantise (BeatPosition b) const    { return clip.getQuantisation().roundBeatToGrid (b, 0.5); }

        TimePosition timeOf (BeatPosition b) const      { return tempo.toTime (b); }
        BeatPosition beatOf (TimePosition t) const      { return tempo.toBeats (t); }

        const MidiClip& clip;
        TempoSequence& tempo;
        const ClipPosition position;
        const BeatPosition contentStartBeat, clipStartBeat, clipEndBeat, loopStartBeat;
    };
}
