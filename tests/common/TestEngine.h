#pragma once

#include "engine/audio_files/AudioFile.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/plugins/Plugin.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/AudioTestHelpers.h"
#include "tests/common/MemoryPropertyStorage.h"
#include "tests/common/TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quellmark::testing
{
    //==============================================================================
    /** A user interface that records what the engine shows and answers its questions
        as the test sets. Focus queries answer with the edit and selection manager the
        test names. */
    struct RecordingUIBehaviour  : public engine::UIBehaviour
    {
        struct Question
        {
            juce::String title, message, toggleText;
        };

        engine::Edit* getLastFocusedEdit() override                         { return focusedEdit; }
        engine::SelectionManager* getFocusedSelectionManager() override     { return focusedSelectionManager; }

        void showInfoMessage (const juce::String& m) override               { infoMessages.add (m); }
        void showWarningMessage (const juce::String& m) override            { warningMessages.add (m); }

        /** Recorded as "title: message". */
        void showWarningAlert (const juce::String& title, const juce::String& message) override
        {
            alerts.add (title + ": " + message);
        }

        bool showOkCancelAlertBox (const juce::String& title, const juce::String& message,
                                   const juce::String&, const juce::String&) override
        {
            questions.add ({ title, message, {} });
            return okAnswer;
        }

        int showYesNoCancelAlertBox (const juce::String& title, const juce::String& message,
                                     const juce::String&, const juce::String&, const juce::String&) override
        {
            questions.add ({ title, message, {} });
            return yesNoCancelAnswer;
        }

        bool showOkCancelAlertBoxWithToggle (const juce::String& title, const juce::String& message,
                                             const juce::String& toggleText, const juce::String&,
                                             bool& toggleState) override
        {
            questions.add ({ title, message, toggleText });
            toggleState = toggleAnswer;
            return okAnswer;
        }

        /** The user always cancels; the kind asked for is kept. */
        engine::Plugin::Ptr choosePlugin (int kind, engine::Edit&) override
        {
            lastPluginKindAsked = kind;
            return {};
        }

        /** Shows nothing; the function set runs while the task is set up. */
        void runTaskWithProgressBar (engine::ThreadPoolJobWithProgress&) override
        {
            if (duringTaskWithProgressBar != nullptr)
                duringTaskWithProgressBar();
        }

        /** The questions asked so far as "title: message" texts. */
        juce::StringArray getQuestionTexts() const
        {
            juce::StringArray texts;

            for (auto& q : questions)
                texts.add (q.title + ": " + q.message);

            return texts;
        }

        engine::Edit* focusedEdit = nullptr;
        engine::SelectionManager* focusedSelectionManager = nullptr;

        juce::StringArray infoMessages, warningMessages, alerts;
        juce::Array<Question> questions;

        bool okAnswer = true;           ///< for OK/Cancel questions, with or without a tick box
        bool toggleAnswer = false;      ///< the final state of a question's tick box
        int yesNoCancelAnswer = 0;      ///< 1 yes, 2 no, 0 cancel
        int lastPluginKindAsked = -1;
        std::function<void()> duringTaskWithProgressBar;
    };

    //==============================================================================
    /** An engine behaviour without devices whose policies are plain fields, and which
        records the edits saved. */
    struct RecordingEngineBehaviour  : public engine::EngineBehaviour
    {
        bool openDevicesAtStartup() override                    { return openDevices; }
        engine::EditLimits getEditLimits() override             { return limits; }
        bool useMultichannelAudio() override                    { return multichannel; }
        bool shouldPlayMidiGuideNotes() override                { return guideNotes; }
        engine::JobStopTimeouts getJobStopTimeouts() override   { return jobStopTimeouts; }

        void editSaved (engine::Edit&, const juce::File& f) override    { savedFiles.add (f); }

        bool openDevices = false;
        bool multichannel = false;
        bool guideNotes = false;
        engine::EditLimits limits;
        // The engine's own: on a loaded machine a job may take seconds to see that it
        // should stop, and an engine that gives up on it leaves its parts behind for the
        // rest of the process. A job that stops at once costs no more for it.
        engine::JobStopTimeouts jobStopTimeouts;
        juce::Array<juce::File> savedFiles;
    };

    //==============================================================================
    /** The fixture every engine test builds on: an engine with in-memory settings, the
        recording behaviours above (set the behaviour's fields before the engine starts
        through the constructor's function) and a fresh folder for the files a test writes
        (the settings store has a folder of its own). */
    class TestEngine
    {
    public:
        explicit TestEngine (const juce::String& folderName = "engine",
                             std::function<void (RecordingEngineBehaviour&)> configure = {});
        virtual ~TestEngine();

        //==============================================================================
        /** How an edit is made: its state, file and source paths. */
        struct EditSpec
        {
            juce::ValueTree state { engine::IDs::EDIT };
            int role = engine::Edit::roleInteractive;   ///< a set of Edit::Role flags
            engine::ProjectItemID projectItemID;
            std::function<juce::File()> editFileGetter;

            /** Empty: relative paths are taken from the edit file's folder. */
            std::function<juce::File (const juce::String&)> pathResolver;

            bool waitUntilLoaded = true;
        };

        /** An edit outside any project, loaded unless asked otherwise. */
        std::unique_ptr<engine::Edit> createEditWith (EditSpec);

        /** A loaded edit on the given tree (a new, empty one by default) outside any project. */
        std::unique_ptr<engine::Edit> createEdit (juce::ValueTree state = juce::ValueTree (engine::IDs::EDIT),
                                                  engine::Edit::Role role = engine::Edit::roleInteractive);

        /** A source path resolver that takes absolute paths as they are and finds nothing
            for relative ones. */
        static juce::File resolveAbsolutePathsOnly (const juce::String& path);

        /** An edit tree with tracks of the given types (IDs::TRACK, IDs::FOLDERTRACK...)
            and names, to hand to createEdit. */
        static juce::ValueTree makeEditState (std::initializer_list<std::pair<juce::Identifier, juce::String>> tracks);

        //==============================================================================
        /** Writes the signal to a file in the test's folder: a WAV, or Ogg Vorbis or AIFF
            for a name ending in .ogg or .aif; 32 bits are written as floats in a WAV. */
        engine::AudioFile writeAudioFile (const juce::String& fileName, const juce::AudioBuffer<float>& signal,
                                          int bitsPerSample = 16, double sampleRate = 44100.0,
                                          const juce::StringPairArray& metadata = {});

        /** Every sample of a file, read through the engine's own formats; empty when it can't be read. */
        juce::AudioBuffer<float> readThroughEngine (const juce::File&);

        //==============================================================================
        juce::PropertySet settings;     // before the engine, which keeps a reference to it
        juce::File folder, settingsFolder;
        MemoryPropertyStorage* storage = nullptr;
        RecordingUIBehaviour* uiPointer = nullptr;
        RecordingEngineBehaviour* behaviourPointer = nullptr;
        engine::Engine engine;
        RecordingUIBehaviour& ui;
        RecordingEngineBehaviour& behaviour;

    private:
        JUCE_DECLARE_NON_COPYABLE (TestEngine)
    };

    //==============================================================================
    /** A clip owner that is no track: it keeps its clips in a CLIPLIST child of the
        edit's state, for tests of clips on their own. */
    struct TestClipOwner  : public engine::ClipOwner
    {
        explicit TestClipOwner (engine::Edit&);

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

    //==============================================================================
    /** A test engine with one loaded edit (source paths resolved only when absolute)
        and a clip owner in it that is no track. */
    struct TestEdit  : public TestEngine
    {
        explicit TestEdit (const juce::String& folderName = "edit");
        explicit TestEdit (const juce::String& folderName, EditSpec);
        ~TestEdit() override;

        /** A clip of the given type in the owner (a MIDI clip by default). */
        engine::Clip* addClip (double start, double end, double offset = 0.0,
                               const juce::Identifier& type = engine::IDs::MIDICLIP);
        engine::Clip* addClip (double start, double end, const juce::Identifier& type)    { return addClip (start, end, 0.0, type); }

        std::unique_ptr<engine::Edit> edit;
        std::unique_ptr<TestClipOwner> owner;
    };

    //==============================================================================
    /** Test signals whose sample values say where they came from. */
    namespace signals
    {
        /** Each sample holds its frame index times the step, plus the channel offset
            times its channel number: a wrong offset shows as a wrong number. */
        juce::AudioBuffer<float> ramp (int numChannels, int numFrames, float step = 1.0f / 65536.0f,
                                       float channelOffset = 0.0f);

        /** Every sample holds the same value: one value per clip tells clips apart. */
        juce::AudioBuffer<float> constant (int numChannels, int numFrames, float value);

        /** A recognisable signal in (-1, 1) that a lossless 16-bit format keeps: every
            channel and frame has its own value, repeating every 200 frames. */
        juce::AudioBuffer<float> pattern (int numChannels, int numFrames);
    }
}
