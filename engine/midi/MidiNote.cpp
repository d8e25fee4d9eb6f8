#include "engine/midi/MidiNote.h"

#include "engine/midi/MidiClipTiming.h"
#include "engine/model/edit/GrooveTemplate.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        juce::uint8 clampTo7Bit (int v) noexcept
        {
            return (juce::uint8) juce::jlimit (0, 127, v);
        }
    }

    MidiNote::MidiNote (const juce::ValueTree& v)
        : state (v)
    {
        readState();
    }

    juce::ValueTree MidiNote::createNote (int pitch, BeatPosition start, BeatDuration length, int vel, int colourIndex)
    {
        return juce::ValueTree (IDs::NOTE, { { IDs::p, pitch },
                                             { IDs::b, start.inUnits() },
                                             { IDs::l, juce::jmax (0.0, length.inUnits()) },
                                             { IDs::v, vel },
                                             { IDs::c, colourIndex } });
    }

    void MidiNote::readState()
    {
        noteNumber = clampTo7Bit (state[IDs::p]);
        startBeat = BeatPosition::fromUnits (state[IDs::b]);
        lengthInBeats = BeatDuration::fromUnits (juce::jmax (0.0, static_cast<double> (state[IDs::l])));
        velocity = clampTo7Bit (state[IDs::v]);
        colour = clampTo7Bit (state[IDs::c]);
        mute = state[IDs::m];
    }

    int MidiNote::getReleaseVelocity() const    { return state.getProperty (IDs::lift, 0); }
    double MidiNote::getBendSemitones() const   { return state.getProperty (IDs::bend, 0.0); }
    double MidiNote::getPressure() const        { return state.getProperty (IDs::pres, 0.0); }
    double MidiNote::getTimbre() const          { return state.getProperty (IDs::timb, 0.5); }

    //==============================================================================
    void MidiNote::setNoteNumber (int newNoteNumber, juce::UndoManager* um)
    {
        const auto n = clampTo7Bit (newNoteNumber);

        if (n != noteNumber)
        {
            state.setProperty (IDs::p, (int) n, um);
            noteNumber = n;
        }
    }

    void MidiNote::setVelocity (int newVelocity, juce::UndoManager* um)
    {
        const auto n = clampTo7Bit (newVelocity);

        if (n != velocity)
        {
            state.setProperty (IDs::v, (int) n, um);
            velocity = n;
        }
    }

    void MidiNote::setColour (int newColourIndex, juce::UndoManager* um)
    {
        const auto n = clampTo7Bit (newColourIndex);

        if (n != colour)
        {
            state.setProperty (IDs::c, (int) n, um);
            colour = n;
        }
    }

    void MidiNote::setMute (bool shouldMute, juce::UndoManager* um)
    {
        if (shouldMute != mute)
        {
            state.setProperty (IDs::m, shouldMute, um);
            mute = shouldMute;
        }
    }

    void MidiNote::setStartAndLength (BeatPosition newStart, BeatDuration newLength, juce::UndoManager* um)
    {
        newStart = BeatPosition::fromUnits (juce::jmax (0.0, newStart.inUnits()));

        if (newLength.inUnits() <= 0.0)
            newLength = BeatDuration::fromUnits (minimumLengthBeats);

        if (newStart != startBeat)
        {
            state.setProperty (IDs::b, newStart.inUnits(), um);
            startBeat = newStart;
        }

        if (newLength != lengthInBeats)
        {
            state.setProperty (IDs::l, newLength.inUnits(), um);
            lengthInBeats = newLength;
        }
    }

    //==============================================================================
    BeatPosition MidiNote::getQuantisedEditBeatOfStart (const MidiClip& clip, BeatDuration shift) const
    {
        const MidiClipTiming timing (clip);
        return timing.quantise (timing.contentStartBeat + (startBeat - BeatPosition()) - shift);
    }

    BeatPosition MidiNote::getQuantisedStartInClip (const MidiClip& clip) const
    {
        const MidiClipTiming timing (clip);
        return BeatPosition() + (timing.quantise (timing.contentStartBeat + (startBeat - BeatPosition())) - timing.contentStartBeat);
    }

    BeatPosition MidiNote::getQuantisedEndInClip (const MidiClip& clip) const
    {
        return getQuantisedStartInClip (clip) + lengthInBeats;
    }

    TimePosition MidiNote::getPlaybackStartTime (const MidiClip& clip) const
    {
        return MidiClipTiming (clip).timeOf (getQuantisedEditBeatOfStart (clip, {}));
    }

    TimePosition MidiNote::getPlaybackEndTime (const MidiClip& clip) const
    {
        return MidiClipTiming (clip).timeOf (getQuantisedEditBeatOfStart (clip, {}) + lengthInBeats);
    }

    TimeRange MidiNote::getLoopedEditTimeRange (const MidiClip& clip) const
    {
        const MidiClipTiming timing (clip);
        const auto d = getQuantisedEditBeatOfStart (clip, timing.loopStartBeat - BeatPosition());
        return { timing.timeOf (d), timing.timeOf (d + lengthInBeats) };
    }

    double MidiNote::getPlaybackBeat (int edge, const MidiClip& clip, const GrooveTemplate* groove) const
    {
        const MidiClipTiming timing (clip);
        auto b = getQuantisedEditBeatOfStart (clip, {});

        if (edge != 0)
            b = juce::jmin (timing.clipEndBeat, b + lengthInBeats) - BeatDuration::fromUnits (0.00001);

        if (groove != nullptr)
            b = groove->applyToBeat (b, clip.getGrooveStrength());

        return (b - timing.clipStartBeat).inUnits();
    }
}
