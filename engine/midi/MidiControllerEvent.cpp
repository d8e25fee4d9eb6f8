#include "engine/midi/MidiControllerEvent.h"

#include "engine/midi/MidiClipTiming.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quellmark::engine
{
    MidiControllerEvent::MidiControllerEvent (const juce::ValueTree& v)
        : state (v),
          beatNumber (BeatPosition::fromUnits (v[IDs::b])),
          type (v[IDs::type]),
          value (v[IDs::val])
    {
        readState();
    }

    juce::ValueTree MidiControllerEvent::createControllerEvent (BeatPosition beat, int controllerType, int controllerValue)
    {
        return juce::ValueTree (IDs::CONTROL, { { IDs::b, beat.inUnits() },
                                                { IDs::type, controllerType },
                                                { IDs::val, controllerValue } });
    }

    juce::ValueTree MidiControllerEvent::createControllerEvent (BeatPosition beat, int controllerType, int controllerValue, int meta)
    {
        auto v = createControllerEvent (beat, controllerType, controllerValue);
        v.setProperty (IDs::metadata, meta, nullptr);
        return v;
    }

    void MidiControllerEvent::readState()
    {
        beatNumber = BeatPosition::fromUnits (state[IDs::b]);
        type = state[IDs::type];
        value = state[IDs::val];
        metadata = state[IDs::metadata];
    }

    BeatPosition MidiControllerEvent::setBeatPosition (BeatPosition newBeat, juce::UndoManager* um)
    {
        newBeat = BeatPosition::fromUnits (juce::jmax (0.0, newBeat.inUnits()));

        if (newBeat != beatNumber)
        {
            state.setProperty (IDs::b, newBeat.inUnits(), um);
            beatNumber = newBeat;
        }

        return beatNumber;
    }

    void MidiControllerEvent::setType (int newType, juce::UndoManager* um)
    {
        if (newType != type)
        {
            state.setProperty (IDs::type, newType, um);
            type = newType;
        }
    }

    void MidiControllerEvent::setControllerValue (int newValue, juce::UndoManager* um)
    {
        if (newValue != value)
        {
            state.setProperty (IDs::val, newValue, um);
            value = newValue;
        }
    }

    BeatPosition MidiControllerEvent::getQuantisedEditBeat (const MidiClip& clip) const
    {
        const MidiClipTiming timing (clip);
        return timing.quantise (timing.contentStartBeat + (beatNumber - timing.loopStartBeat));
    }

    //==============================================================================
    juce::String MidiControllerEvent::getTypeName (int controllerType)
    {
        if (controllerType >= 0 && controllerType < 128)
        {
            const juce::String name (juce::MidiMessage::getControllerName (controllerType));
            return name.isEmpty() ? juce::String() : TRANS (name);
        }

        switch (controllerType)
        {
            case programChangeType:     return TRANS ("Program Change");
            case noteVelocities:        return TRANS ("Note Velocities");
            case aftertouchType:        return TRANS ("Aftertouch");
            case pitchWheelType:        return TRANS ("Pitch Wheel");
            case sysexType:             return TRANS ("SysEx Events");
            case channelPressureType:   return TRANS ("Channel Pressure");
            default:                    break;
        }

        return "(" + TRANS ("Unnamed") + ")";
    }

    juce::String MidiControllerEvent::describeValue (const MidiClip* clip) const
    {
        const int n = value / 128;

        switch (type)
        {
            case programChangeType:
            {
                // The bank is the event's metadata (the value holds only the program).
                // A clip on an audio track names both the way its track's chain does.
                if (auto* track = clip != nullptr ? clip->getAudioTrack() : nullptr)
                    return track->getNameForBank (metadata) + ": " + juce::String (n + 1)
                            + " - " + track->getNameForProgram (n, metadata);

                const juce::String programName (n >= 0 && n < 128 ? juce::MidiMessage::getGMInstrumentName (n) : "");
                return TRANS ("Bank") + " " + juce::String (metadata + 1) + ": "
                        + juce::String (n + 1) + " - " + (programName.isEmpty() ? juce::String() : TRANS (programName));
            }

            case pitchWheelType:
            {
                const auto p = juce::jlimit (-100, 100, (int) ((value - 8192) * 0.01226806640625));
                return TRANS ("Pitch Wheel") + ": " + (p > 0 ? "+" : "") + juce::String (p) + "%";
            }

            case channelPressureType:   return TRANS ("Channel Pressure") + " - " + juce::String (n);
            case aftertouchType:        return TRANS ("Aftertouch") + " - " + juce::String (n);
            default:                    break;
        }

        if (type >= 128 || type < 0)
            return juce::String (n);

        auto name = getTypeName (type);

        if (name.isEmpty())
            name = TRANS ("Controller Number") + " " + juce::String (type);

        return name + " - " + juce::String (n);
    }
}
