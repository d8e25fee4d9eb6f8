#include "fuzz/common/EditFuzzing.h"
#include "fuzz/common/FuzzSupport.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditFileLoading.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

namespace quellmark::fuzzing
{
    void openEditFile (const uint8_t* data, size_t size)
    {
        juce::String error;
        auto state = engine::readEditState (data, size, &error);

        if (! state.hasType (engine::IDs::EDIT))
            return;

        auto& eng = getEngine();

        {
            engine::Edit::CreationOptions options { eng, state };
            options.role = engine::Edit::roleInspecting;
            // Sources named in the input are not opened: a damaged path may name anything.
            options.pathResolver = [] (const juce::String&) { return juce::File(); };

            engine::Edit edit (options);
            deliverPendingMessages();

            auto& tempo = edit.getTempoSequence();
            const auto length = edit.getLength();
            const auto end = engine::TimePosition() + length;
            tempo.toTime (tempo.toBeats (end));
            tempo.getTempoSections().toBarsAndBeats (end);

            edit.flushState();
            auto xml = edit.state.createXml();
            juce::ignoreUnused (xml);
        }

        deliverPendingMessages();
    }
}
