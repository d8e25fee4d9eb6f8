#pragma once

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/project/Project.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/Identifiers.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/engine/model/clips/ClipTestEdit.h"

#include <memory>

namespace quellmark::testing
{
    /** An edit in a project of its own with one audio track, whose user interface
        records warnings and answers the take questions as told. Take files are
        constant-valued mono waves in the project's folder. */
    struct WaveTakeTestEdit
    {
        struct UI  : public engine::UIBehaviour
        {
            void showInfoMessage (const juce::String& m) override   { messages.add (m); }

            void showWarningAlert (const juce::String& title, const juce::String& message) override
            {
                warnings.add (title + ": " + message);
            }

            bool showOkCancelAlertBoxWithToggle (const juce::String& title, const juce::String&,
                                                 const juce::String& toggleText, const juce::String&,
                                                 bool& toggleState) override
            {
                questions.add (title + " / " + toggleText);
                toggleState = tick;
                return confirm;
            }

            juce::StringArray messages, warnings, questions;
            bool confirm = true, tick = false;
        };

        static constexpr int projectID = 0x3c;
        static constexpr double sampleRate = 8000.0;

        WaveTakeTestEdit()
            : ui (new UI()),
              engine (std::make_unique<MemoryPropertyStorage> (settings, createTemporaryFolder ("wave-takes-settings")),
                      std::unique_ptr<engine::UIBehaviour> (ui),
                      std::make_unique<ClipTestEdit::Behaviour>())
        {
            engine::Edit::CreationOptions options { engine, juce::ValueTree (engine::IDs::EDIT) };
            options.editProjectItemID = engine::ProjectItemID (projectID, 0x7fff);
            options.editFileGetter = [this] { return folder.getChildFile ("song.edit"); };
            edit = std::make_unique<engine::Edit> (options);
            runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); }, 5000);
            edit->ensureNumberOfAudioTracks (1);
        }

        ~WaveTakeTestEdit()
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
            file.deleteFile();
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(),
                                                                                     sampleRate, 1, 16, {}, 0));
            juce::AudioBuffer<float> buffer (1, juce::roundToInt (seconds * sampleRate));
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), value, buffer.getNumSamples());
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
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

        juce::PropertySet settings;     // before the engine, which keeps a reference to it
        UI* ui;                         // owned by the engine
        engine::Engine engine;
        juce::File folder = createTemporaryFolder ("wave-takes");
        engine::Project::Ptr project = new engine::Project (engine, projectID, folder.getChildFile ("takes.project"));
        std::unique_ptr<engine::Edit> edit;
    };
}
