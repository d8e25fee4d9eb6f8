#include "engine/midi/MidiSysexEvent.h"

#include "engine/midi/MidiClipTiming.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        const juce::uint8 emptySysex[] = { 0xf0, 0xf7 };
    }

    MidiSysexEvent::MidiSysexEvent (const juce::ValueTree& v)
        : state (v),
          message (emptySysex, (int) sizeof (emptySysex))
    {
        readState();
    }

    juce::ValueTree MidiSysexEvent::createSysexEvent (const juce::MidiMessage& m, BeatPosition beat)
    {
        return juce::ValueTree (IDs::SYSEX, { { IDs::time, beat.inUnits() },
                                              { IDs::data, juce::String::toHexString (m.getRawData(), m.getRawDataSize(), 0).toLowerCase() } });
    }

    void MidiSysexEvent::readState()
    {
        juce::MemoryBlock data;
        data.loadFromHexString (state[IDs::data].toString());

        if (data.getSize() > 0)
            message = juce::MidiMessage (data.getData(), (int) data.getSize());

        updateBeatFromState();
    }

    void MidiSysexEvent::updateBeatFromState()
    {
        message.setTimeStamp (state[IDs::time]);
    }

    void MidiSysexEvent::setBeatPosition (BeatPosition beat, juce::UndoManager* um)
    {
        state.setProperty (IDs::time, juce::jmax (0.0, beat.inUnits()), um);
    }

    BeatPosition MidiSysexEvent::getQuantisedEditBeat (const MidiClip& clip) const
    {
        const MidiClipTiming timing (clip);
        return timing.quantise (timing.contentStartBeat + (getBeatPosition() - timing.loopStartBeat));
    }
}
