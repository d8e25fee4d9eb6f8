#pragma once

#include "engine/model/edit/Edit.h"
#include "tests/common/TestEngine.h"

#include <memory>
#include "engine/utilities/identifiers/CommonIdentifiers.h"

namespace quellmark::testing
{
    /** A test engine for tests that write edit files; OK/Cancel questions are
        cancelled unless the test answers otherwise. */
    struct EditFileTestEngine  : public TestEngine
    {
        EditFileTestEngine()
            : TestEngine ("edit-file-engine")
        {
            ui.okAnswer = false;
        }

        /** An edit outside any project whose file is the one given. */
        std::unique_ptr<engine::Edit> createEdit (const juce::File& editFile,
                                                  juce::ValueTree state = juce::ValueTree (engine::IDs::EDIT))
        {
            EditSpec spec;
            spec.state = state;
            spec.editFileGetter = [editFile] { return editFile; };
            spec.waitUntilLoaded = false;
            auto edit = createEditWith (spec);

            // The change resetter clears the changed flag once after loading; let it run
            // before a test makes the changes it checks.
            runDispatchLoopUntil ([&edit] { return ! edit->isChangeResetPending(); }, 10000);
            return edit;
        }
    };
}
