#pragma once

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/project/Project.h"
#include "tests/common/TestEngine.h"

#include <memory>

namespace quellmark::testing
{
    /** An edit in a project of its own with one audio track. Take files are
        constant-valued mono waves in the project's folder. */
    struct WaveTakeTestEdit  : public TestEngine
    {
        static constexpr int projectID = 0x3c;
        static constexpr double sampleRate = 8000.0;

        WaveTakeTestEdit()
            : TestEngine ("wave-takes")
        {
            EditSpec spec;
            spec.projectItemID = engine::ProjectItemID (projectID, 0x7fff);
            spec.editFileGetter = [this] { return folder.getChildFile ("song.edit"); };
            edit = createEditWith (spec);
            edit->ensureNumberOfAudioTracks (1);
        }

        ~WaveTakeTestEdit() override
        {
            edit.reset();
            project = nullptr;
        }

        juce::Array<engine::AudioTrack*> getAudioTracks() const
        {
            juce::Array<engine::AudioTrack*> tracks;

            for (auto* t : engine::getAllTracks (*edit))
                if (auto* at = dynamic_cast<engine::AudioTrack*> (t))
                    tracks.add (at);

            return tracks;
        }

        static juce::File writeConstant (const juce::File& file, float value, double seconds)
        {
            writeWavFile (file, signals::constant (1, juce::roundToInt (seconds * sampleRate), value), sampleRate, 16);
            return file;
        }

        /** A take file in the project's folder and its project item, named after the file. */
        engine::ProjectItem::Ptr addTakeItem (const juce::String& fileName, float value, double seconds = 2.0)
        {
            const auto file = writeConstant (folder.getChildFile (fileName), value, seconds);
            return project->createNewItem (file, engine::ProjectItem::waveItemType, file.getFileNameWithoutExtension(),
                                           {}, 2, false);
        }

        /** A clip on the first track, as long as the takes, with one take per item;
            it plays the first. */
        engine::WaveAudioClip& addClipWithTakes (const juce::Array<engine::ProjectItem::Ptr>& items, double length = 2.0,
                                                 int trackIndex = 0)
        {
            auto* clip = engine::insertWaveClip (*getAudioTracks()[trackIndex], "Takes", items.getFirst()->getID(),
                                                 { { engine::TimePosition(), engine::TimePosition::fromUnits (length) }, {} },
                                                 engine::DeleteExistingClips::no);
            jassert (clip != nullptr);

            for (auto& item : items)
                clip->addTakeWithId (item->getID());

            return *clip;
        }

        engine::Project::Ptr project = new engine::Project (engine, projectID, folder.getChildFile ("takes.project"));
        std::unique_ptr<engine::Edit> edit;
    };
}
