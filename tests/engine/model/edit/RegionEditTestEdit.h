#pragma once

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/selection/SelectionManager.h"
#include "tests/common/TestEngine.h"

#include <memory>
#include <stdexcept>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

namespace quellmark::testing
{
    /** An edit with the tracks A, folder F holding B, and D, focused in the recording
        user interface, with a selection manager on the edit. */
    struct RegionEditTestEdit  : public TestEngine
    {
        RegionEditTestEdit()
            : TestEngine ("region-edit")
        {
            auto state = makeEditState ({ { engine::IDs::TRACK, "A" }, { engine::IDs::FOLDERTRACK, "F" }, { engine::IDs::TRACK, "D" } });
            juce::ValueTree b (engine::IDs::TRACK);
            b.setProperty (engine::IDs::name, "B", nullptr);
            state.getChild (1).appendChild (b, nullptr);

            edit = createEdit (state);

            manager = std::make_unique<engine::SelectionManager> (engine);
            manager->setEditBeingEdited (edit.get());
            ui.focusedEdit = edit.get();
            ui.focusedSelectionManager = manager.get();
        }

        ~RegionEditTestEdit() override
        {
            ui.focusedSelectionManager = nullptr;
            ui.focusedEdit = nullptr;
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

        std::unique_ptr<engine::Edit> edit;
        std::unique_ptr<engine::SelectionManager> manager;
    };
}
