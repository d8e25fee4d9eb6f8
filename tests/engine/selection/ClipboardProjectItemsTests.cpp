#include "engine/model/clips/Clip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditInsertPoint.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectManager.h"
#include "engine/selection/ClipboardProjectItems.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/TestEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace quellmark::engine
{
    namespace
    {
        struct ProjectItemPaste  : public ::testing::Test,
                                   public testing::TestEngine
        {
            ProjectItemPaste()
                : TestEngine ("project-items")
            {
                edit = createEdit();
                edit->ensureNumberOfAudioTracks (1);
                insertPoint = std::make_unique<EditInsertPoint> (*edit);
                insertPoint->nextInsertPointTrack = getFirstAudioTrack (*edit)->itemID;
            }

            ~ProjectItemPaste() override
            {
                insertPoint.reset();
                edit.reset();
                project.reset();
            }

            ProjectItem::Ptr addWave (const juce::String& name, double seconds)
            {
                auto file = folder.getChildFile (name + ".wav");
                juce::AudioBuffer<float> silence (1, (int) (seconds * 44100.0));
                silence.clear();

                {
                    juce::WavAudioFormat wav;
                    auto stream = std::make_unique<juce::FileOutputStream> (file);
                    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
                    stream.release();
                    writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
                }

                return project->createNewItem (file, ProjectItem::waveItemType, name, "copied|extra", ProjectItem::imported, false);
            }

            ProjectItem::Ptr addItem (const juce::String& fileName, const juce::String& type, const juce::String& content)
            {
                auto file = folder.getChildFile (fileName);
                file.replaceWithText (content);
                return project->createNewItem (file, type, fileName, {}, 0, false);
            }

            bool paste (const Clipboard::ProjectItems& content, int fileLayout, bool quiet = true)
            {
                Clipboard::ContentType::PasteOptions options { *edit, *insertPoint, nullptr, {}, nullptr };
                options.quiet = quiet;
                options.fileLayout = fileLayout;
                return const_cast<Clipboard::ProjectItems&> (content).pasteIntoEdit (options);
            }

            static Clipboard::ProjectItems copyOf (std::initializer_list<ProjectItem::Ptr> items)
            {
                std::vector<Clipboard::ProjectItems::CopiedProjectItem> copied;

                for (auto& i : items)
                    copied.push_back ({ i->getID(), {} });

                return Clipboard::ProjectItems (copied);
            }

            // Start and end of every clip, per audio track.
            juce::StringArray describeClips()
            {
                juce::StringArray result;

                for (auto* t : getAllTracks (*edit))
                    if (auto* ct = dynamic_cast<ClipTrack*> (t); ct != nullptr && t->isAudioTrack())
                    {
                        juce::StringArray clips;

                        for (auto* c : ct->getClips())
                            clips.add (juce::String (c->getPosition().getStart().inUnits(), 2) + "-"
                                       + juce::String (c->getPosition().getEnd().inUnits(), 2));

                        clips.sort (false);
                        result.add (clips.joinIntoString (" "));
                    }

                return result;
            }

            Project::Ptr project { new Project (engine, 0x1234, folder.getChildFile ("p.qproj")) };
            std::unique_ptr<Edit> edit;
            std::unique_ptr<EditInsertPoint> insertPoint;
        };
    }

    TEST_F (ProjectItemPaste, AudioFilesGoOneAfterAnotherOrOnSeparateAudioTracks)
    {
        auto a = addWave ("a", 1.0), b = addWave ("b", 2.0);
        const auto content = copyOf ({ a, b });

        EXPECT_TRUE (paste (content, 0));
        EXPECT_EQ (describeClips(), juce::StringArray ({ "0.00-1.00 1.00-3.00" }));

        // A folder track in between is skipped on the way to the next audio track.
        edit->insertNewFolderTrack ({ EditItemID(), getFirstAudioTrack (*edit)->itemID }, nullptr, false);
        EXPECT_TRUE (paste (content, 1));
        EXPECT_EQ (describeClips(), juce::StringArray ({ "0.00-1.00 0.00-1.00 1.00-3.00", "0.00-2.00" }));
        EXPECT_TRUE (ui.questions.isEmpty());

        // Every paste makes new clips with ids of their own.
        juce::Array<EditItemID> ids;

        for (auto* t : getClipTracks (*edit))
            for (auto* c : t->getClips())
                ids.addIfNotAlreadyThere (c->itemID);

        EXPECT_EQ (ids.size(), 4);
        EXPECT_EQ (content.items.size(), 2u);
    }

    TEST_F (ProjectItemPaste, ReportsFalseWhenNothingCouldBePasted)
    {
        auto video = addItem ("clip.mov", "video", "not a video");
        auto brokenMidi = addItem ("broken.mid", ProjectItem::midiItemType, "not a MIDI file");
        auto missing = addWave ("gone", 1.0);
        missing->getSourceFile().deleteFile();

        EXPECT_FALSE (paste (copyOf ({ video, brokenMidi, missing }), 1));
        EXPECT_EQ (describeClips(), juce::StringArray ({ "", "" }));

        // A video item still takes its place in a separate-tracks layout.
        auto a = addWave ("a", 1.0);
        EXPECT_TRUE (paste (copyOf ({ video, a }), 1));
        EXPECT_EQ (describeClips(), juce::StringArray ({ "", "0.00-1.00" }));
    }

    TEST_F (ProjectItemPaste, AnEditIsNeverPastedIntoItself)
    {
        auto self = addItem ("self.edit", ProjectItem::editItemType, "<EDIT/>");
        edit->setProjectItemID (self->getID());
        auto a = addWave ("a", 1.0);

        EXPECT_FALSE (paste (copyOf ({ a, self }), 0, false));
        EXPECT_EQ (ui.alerts, juce::StringArray ({ "Can't Import Edit: You can't paste an edit clip into itself!" }));
        EXPECT_EQ (describeClips(), juce::StringArray ({ "" }));
    }

    TEST_F (ProjectItemPaste, MidiFilePartsGoOnConsecutiveTracksOverWholeBeats)
    {
        juce::MidiFile midiFile;
        midiFile.setTicksPerQuarterNote (480);

        for (int channel = 1; channel <= 3; ++channel)
        {
            juce::MidiMessageSequence s;
            s.addEvent (juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100), 0);
            s.addEvent (juce::MidiMessage::noteOff (channel, 60), 6.5 * 480);
            midiFile.addTrack (s);
        }

        auto file = folder.getChildFile ("three.mid");
        {
            juce::FileOutputStream out (file);
            midiFile.writeTo (out, 1);
        }

        auto item = project->createNewItem (file, ProjectItem::midiItemType, "three", {}, 0, false);
        ASSERT_NE (item, nullptr);

        EXPECT_TRUE (paste (copyOf ({ item }), 0));

        // 6.5 beats at 120 bpm, rounded up to 7 beats: 3.5 s. New tracks are appended.
        EXPECT_EQ (describeClips(), juce::StringArray ({ "0.00-3.50", "0.00-3.50", "0.00-3.50" }));
    }

    TEST_F (ProjectItemPaste, TempoChangesOfAMidiFileAreTakenOverOnlyWhenTheUserSaysSo)
    {
        juce::MidiFile midiFile;
        midiFile.setTicksPerQuarterNote (480);
        juce::MidiMessageSequence s;
        s.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 0);     // 60 bpm
        s.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        s.addEvent (juce::MidiMessage::noteOff (1, 60), 4 * 480);
        midiFile.addTrack (s);

        auto file = folder.getChildFile ("slow.mid");
        {
            juce::FileOutputStream out (file);
            midiFile.writeTo (out, 1);
        }

        auto midi = project->createNewItem (file, ProjectItem::midiItemType, "slow", {}, 0, false);
        auto wave = addWave ("a", 1.0);
        const auto content = copyOf ({ wave, midi });

        // A quiet paste asks nothing and keeps the edit's tempo.
        EXPECT_TRUE (paste (content, 1));
        EXPECT_TRUE (ui.questions.isEmpty());
        EXPECT_DOUBLE_EQ (edit->getTempoSequence().getBpmAt (TimePosition()), 120.0);

        ui.okAnswer = true;
        EXPECT_TRUE (paste (content, 1, false));
        ASSERT_EQ (ui.questions.size(), 1);
        EXPECT_EQ (ui.questions[0].title, "MIDI Clip");
        EXPECT_DOUBLE_EQ (edit->getTempoSequence().getBpmAt (TimePosition()), 60.0);
    }

    TEST_F (ProjectItemPaste, AddToProjectCopiesItemsWithShortDescription)
    {
        auto a = addWave ("a", 1.0);
        Project::Ptr other (new Project (engine, 0x99, folder.getChildFile ("other.qproj")));

        EXPECT_TRUE (copyOf ({ a }).addToProject (*other));
        ASSERT_EQ (other->getNumProjectItems(), 1);
        EXPECT_EQ (other->getProjectItemAt (0)->getSourceFile(), a->getSourceFile());
        EXPECT_EQ (other->getProjectItemAt (0)->getName(), "a");
        EXPECT_EQ (engine.getProjectManager().getProjectItem (other->getProjectItemAt (0)->getID()), other->getProjectItemAt (0));
        EXPECT_FALSE (Clipboard::ProjectItems().addToProject (*other));
    }
}
