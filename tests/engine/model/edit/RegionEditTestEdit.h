#pragma once

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/Identifiers.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestHelpers.h"
#include "tests/engine/utilities/MemoryPropertyStorage.h"

#include <memory>
#include <stdexcept>

namespace quellmark::testing
{
    /** An edit with the tracks A, folder F holding B, and D, focused in a user interface
        that records what it shows, with a selection manager on the edit. */
    struct RegionEditTestEdit
    {
        struct Behaviour  : public engine::EngineBehaviour
        {
            bool openDevicesAtStartup() override    { return false; }
        };

        struct UI  : public engine::UIBehaviour
        {
            engine::Edit* getLastFocusedEdit() override                         { return edit; }
            engine::SelectionManager* getFocusedSelectionManager() override     { return manager; }
            void showInfoMessage (const juce::String& m) override               { infos.add (m); }
            void showWarningMessage (const juce::String& m) override            { warnings.add (m); }
            void showWarningAlert (const juce::String& t, const juce::String& m) override { alerts.add (t + ": " + m); }

            engine::Edit* edit = nullptr;
            engine::SelectionManager* manager = nullptr;
            juce::StringArray infos, warnings, alerts;
        };

        static juce::ValueTree namedTrack (const juce::Identifier& type, const juce::String& name)
        {
            juce::ValueTree v (type);
            v.setProperty (engine::IDs::name, name, nullptr);
            return v;
        }

        RegionEditTestEdit()
            : ui (new UI()),
              engine (std::make_unique<MemoryPropertyStorage> (settings, createTemporaryFolder ("region-edit")),
                      std::unique_ptr<engine::UIBehaviour> (ui),
                      std::make_unique<Behaviour>())
        {
            juce::ValueTree state (engine::IDs::EDIT);
            auto folder = namedTrack (engine::IDs::FOLDERTRACK, "F");
            folder.appendChild (namedTrack (engine::IDs::TRACK, "B"), nullptr);
            state.appendChild (namedTrack (engine::IDs::TRACK, "A"), nullptr);
            state.appendChild (folder, nullptr);
            state.appendChild (namedTrack (engine::IDs::TRACK, "D"), nullptr);

            engine::Edit::CreationOptions options { engine, state };
            edit = std::make_unique<engine::Edit> (options);
            runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); }, 5000);

            manager = std::make_unique<engine::SelectionManager> (engine);
            manager->setEditBeingEdited (edit.get());
            ui->edit = edit.get();
            ui->manager = manager.get();
        }

        ~RegionEditTestEdit()
        {
            ui->manager = nullptr;
            ui->edit = nullptr;
            manager.reset();
            edit.reset();
        }

        engine::Track& track (const juce::String& name)
        {
            for (auto t : engine::getAllTracks (*edit))
                if (t->getName() == name)
                    return *t;

            throw std::runtime_error ("no track " + name.toStdString());
        }

        engine::AudioTrack& audioTrack (const juce::String& name)
        {
            return dynamic_cast<engine::AudioTrack&> (track (name));
        }

        engine::Clip* addClip (const juce::String& trackName, double start, double end)
        {
            return engine::insertNewClip (audioTrack (trackName), engine::TrackItem::Type::midi, "clip",
                                          { engine::TimePosition::fromUnits (start), engine::TimePosition::fromUnits (end) });
        }

        /** The clips of a track as "start..end" texts in time order, e.g. "2..4 6..10". */
        juce::String clipRanges (const juce::String& trackName)
        {
            juce::Array<engine::TimeRange> ranges;

            for (auto c : audioTrack (trackName).getClips())
                ranges.add (c->getPosition().time);

            std::sort (ranges.begin(), ranges.end(),
                       [] (engine::TimeRange a, engine::TimeRange b) { return a.getStart() < b.getStart(); });

            juce::StringArray texts;

            for (auto r : ranges)
                texts.add (juce::String (r.getStart().inUnits(), 4).trimCharactersAtEnd ("0").trimCharactersAtEnd (".")
                           + ".." + juce::String (r.getEnd().inUnits(), 4).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."));

            return texts.joinIntoString (" ");
        }

        juce::PropertySet settings;     // before the engine, which keeps a reference to it
        UI* ui;                         // owned by the engine
        engine::Engine engine;
        std::unique_ptr<engine::Edit> edit;
        std::unique_ptr<engine::SelectionManager> manager;
    };
}
