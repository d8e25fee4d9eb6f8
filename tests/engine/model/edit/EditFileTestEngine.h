#pragma once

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
    /** An engine whose questions are answered from fields and recorded, for tests that
        write edit files. */
    struct EditFileTestEngine
    {
        struct Question
        {
            juce::String title, message;
        };

        struct ScriptedUI  : public engine::UIBehaviour
        {
            bool showOkCancelAlertBox (const juce::String& title, const juce::String& message,
                                       const juce::String&, const juce::String&) override
            {
                questions.add ({ title, message });
                return okAnswer;
            }

            int showYesNoCancelAlertBox (const juce::String& title, const juce::String& message,
                                         const juce::String&, const juce::String&, const juce::String&) override
            {
                questions.add ({ title, message });
                return yesNoCancelAnswer;
            }

            void showWarningAlert (const juce::String& title, const juce::String& message) override
            {
                warnings.add ({ title, message });
            }

            bool okAnswer = false;
            int yesNoCancelAnswer = 0;
            juce::Array<Question> questions, warnings;
        };

        struct Behaviour  : public engine::EngineBehaviour
        {
            bool openDevicesAtStartup() override    { return false; }

            void editSaved (engine::Edit&, const juce::File& f) override    { savedFiles.add (f); }

            juce::Array<juce::File> savedFiles;
        };

        EditFileTestEngine()
            : engine (std::make_unique<MemoryPropertyStorage> (settings, createTemporaryFolder ("edit-file-engine")),
                      makeOwned (ui), makeOwned (behaviour))
        {
        }

        /** An edit outside any project whose file is the one given. */
        std::unique_ptr<engine::Edit> createEdit (const juce::File& editFile,
                                                  juce::ValueTree state = juce::ValueTree (engine::IDs::EDIT))
        {
            engine::Edit::CreationOptions options { engine, state };
            options.editFileGetter = [editFile] { return editFile; };
            return std::make_unique<engine::Edit> (options);
        }

        template <typename Type>
        static std::unique_ptr<Type> makeOwned (Type*& pointer)
        {
            auto owned = std::make_unique<Type>();
            pointer = owned.get();
            return owned;
        }

        ScriptedUI* ui = nullptr;
        Behaviour* behaviour = nullptr;
        juce::PropertySet settings;     // before the engine, which keeps a reference to it
        engine::Engine engine;
    };
}
