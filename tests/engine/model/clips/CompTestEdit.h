#pragma once

#include "engine/midi/MidiList.h"
#include "engine/model/clips/MidiClip.h"
#include "tests/engine/model/clips/ClipTestEdit.h"

#include <gtest/gtest.h>

namespace quellmark::testing
{
    /** An edit (120 bpm: a beat is half a second) whose user interface answers
        questions as told and records its bubble messages. */
    struct CompTestEdit
    {
        struct UI  : public engine::UIBehaviour
        {
            void showInfoMessage (const juce::String& m) override   { messages.add (m); }

            bool showOkCancelAlertBox (const juce::String& title, const juce::String& message,
                                       const juce::String&, const juce::String&) override
            {
                questions.add (title + ": " + message);
                return answerOk;
            }

            juce::StringArray messages, questions;
            bool answerOk = true;
        };

        CompTestEdit()
            : ui (new UI()),
              engine (std::make_unique<MemoryPropertyStorage> (settings, createTemporaryFolder ("comp-edit")),
                      std::unique_ptr<engine::UIBehaviour> (ui),
                      std::make_unique<ClipTestEdit::Behaviour>())
        {
            engine::Edit::CreationOptions options { engine, juce::ValueTree (engine::IDs::EDIT) };
            edit = std::make_unique<engine::Edit> (options);
            runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); }, 5000);
            owner = std::make_unique<ClipTestEdit::Owner> (*edit);
        }

        ~CompTestEdit()
        {
            owner.reset();
            edit.reset();
        }

        engine::Clip* addClip (double start, double end, const juce::Identifier& type)
        {
            juce::ValueTree v (type);
            engine::setClipStateProperties (v, "Clip", edit->createNewItemID(),
                                            { { engine::TimePosition::fromUnits (start), engine::TimePosition::fromUnits (end) },
                                              engine::TimeDuration() });
            return engine::insertClipWithState (*owner, v);
        }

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

        juce::PropertySet settings;     // before the engine, which keeps a reference to it
        UI* ui;                         // owned by the engine
        engine::Engine engine;
        std::unique_ptr<engine::Edit> edit;
        std::unique_ptr<ClipTestEdit::Owner> owner;
    };
}
