#pragma once

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/Identifiers.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestHelpers.h"
#include "tests/engine/utilities/MemoryPropertyStorage.h"

#include <memory>

namespace quellmark::testing
{
    /** An engine without devices whose clip limit can be set and whose bubble messages
        are recorded, with one edit and a plain clip owner in it. */
    struct ClipTestEdit
    {
        struct Behaviour  : public engine::EngineBehaviour
        {
            bool openDevicesAtStartup() override            { return false; }

            engine::EditLimits getEditLimits() override
            {
                auto limits = engine::EngineBehaviour::getEditLimits();
                limits.maxClipsInTrack = maxClips;
                return limits;
            }

            int maxClips = 1500;
        };

        struct UI  : public engine::UIBehaviour
        {
            void showInfoMessage (const juce::String& m) override   { messages.add (m); }
            juce::StringArray messages;
        };

        /** Holds clips in a CLIPLIST child of the edit's state. */
        struct Owner  : public engine::ClipOwner
        {
            explicit Owner (engine::Edit& e)
                : edit (e), state (engine::IDs::CLIPLIST)
            {
                edit.state.appendChild (state, nullptr);
                initialiseClipOwner (edit, state);
            }

            juce::ValueTree& getClipOwnerState() override           { return state; }
            engine::Selectable* getClipOwnerSelectable() override   { return nullptr; }
            engine::Edit& getClipOwnerEdit() override               { return edit; }
            void clipCreated (engine::Clip&) override               {}
            void clipAddedOrRemoved() override                      {}
            void clipOrderChanged() override                        {}
            void clipPositionChanged() override                     {}

            engine::Edit& edit;
            juce::ValueTree state;
        };

        ClipTestEdit()
            : behaviour (new Behaviour()), ui (new UI()),
              engine (std::make_unique<MemoryPropertyStorage> (settings, createTemporaryFolder ("clip-edit")),
                      std::unique_ptr<engine::UIBehaviour> (ui),
                      std::unique_ptr<engine::EngineBehaviour> (behaviour))
        {
            engine::Edit::CreationOptions options { engine, juce::ValueTree (engine::IDs::EDIT) };
            options.pathResolver = [] (const juce::String& path) { return juce::File (path); };
            edit = std::make_unique<engine::Edit> (options);
            runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); }, 5000);
            owner = std::make_unique<Owner> (*edit);
        }

        ~ClipTestEdit()
        {
            owner.reset();
            edit.reset();
        }

        engine::Clip* addClip (double start, double end, double offset = 0.0,
                               const juce::Identifier& type = engine::IDs::MIDICLIP)
        {
            juce::ValueTree v (type);
            engine::setClipStateProperties (v, "Clip", edit->createNewItemID(),
                                            { { engine::TimePosition::fromUnits (start), engine::TimePosition::fromUnits (end) },
                                              engine::TimeDuration::fromUnits (offset) });
            return engine::insertClipWithState (*owner, v);
        }

        juce::PropertySet settings;     // before the engine, which keeps a reference to it
        Behaviour* behaviour;           // owned by the engine
        UI* ui;                         // owned by the engine
        engine::Engine engine;
        std::unique_ptr<engine::Edit> edit;
        std::unique_ptr<Owner> owner;
    };
}
