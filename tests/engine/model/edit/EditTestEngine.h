#pragma once

#include "engine/model/edit/Edit.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/Identifiers.h"
#include "tests/common/TestHelpers.h"
#include "tests/engine/utilities/MemoryPropertyStorage.h"

#include <memory>

namespace quellmark::testing
{
    /** An engine with in-memory settings and no devices, for tests of edits and
        everything in them. */
    struct EditTestEngine
    {
        struct NoDevicesBehaviour  : public engine::EngineBehaviour
        {
            bool openDevicesAtStartup() override    { return false; }

            engine::EditLimits getEditLimits() override
            {
                auto limits = engine::EngineBehaviour::getEditLimits();

                if (maxTracks > 0)
                    limits.maxNumTracks = maxTracks;

                return limits;
            }

            int maxTracks = 0;      // 0 keeps the usual track limit
        };

        EditTestEngine()
            : engine (std::make_unique<MemoryPropertyStorage> (settings, createTemporaryFolder ("edit-engine")),
                      nullptr,
                      std::make_unique<NoDevicesBehaviour>())
        {
        }

        /** The behaviour the engine was made with; tests may change its track limit. */
        NoDevicesBehaviour& getBehaviour()
        {
            return static_cast<NoDevicesBehaviour&> (engine.getEngineBehaviour());
        }

        /** An edit on a new, empty EDIT tree (or the one given), outside any project. */
        std::unique_ptr<engine::Edit> createEdit (juce::ValueTree state = juce::ValueTree (engine::IDs::EDIT),
                                                  engine::Edit::Role role = engine::Edit::roleInteractive)
        {
            engine::Edit::CreationOptions options { engine, state };
            options.role = role;
            return std::make_unique<engine::Edit> (options);
        }

        juce::PropertySet settings;     // before the engine, which keeps a reference to it
        engine::Engine engine;
    };
}
