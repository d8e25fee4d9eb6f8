#pragma once

#include "engine/midi/MidiList.h"
#include "engine/model/clips/MidiClip.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"

namespace quellmark::testing
{
    /** A test edit (120 bpm: a beat is half a second) for MIDI takes and comps. */
    struct CompTestEdit  : public TestEdit
    {
        CompTestEdit() : TestEdit ("comp-edit", EditSpec()) {}

        /** A MIDI clip of 16 beats holding the given number of empty takes; the last is current. */
        engine::MidiClip& addMidiClipWithTakes (int numTakes)
        {
            auto* clip = dynamic_cast<engine::MidiClip*> (addClip (0.0, 8.0, engine::IDs::MIDICLIP));
            jassert (clip != nullptr);

            for (int i = 1; i < numTakes; ++i)
            {
                juce::MidiMessageSequence empty;
                clip->addTake (empty, 0);
            }

            return *clip;
        }
    };
}
