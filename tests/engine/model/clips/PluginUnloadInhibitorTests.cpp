#include "engine/model/clips/PluginUnloadInhibitor.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    struct UnfinishedJob  : public ClipEffect::ClipEffectRenderJob
    {
        explicit UnfinishedJob (Engine& e)  : ClipEffectRenderJob (e, AudioFile (e), AudioFile (e), 512) {}

        bool setUpRender() override         { return true; }
        bool renderNextBlock() override     { return true; }
        bool completeRender() override      { return true; }
    };

    struct InhibitorTest  : public ::testing::Test
    {
        Plugin::Ptr makePlugin (bool processing)
        {
            auto state = VolumeAndPanPlugin::create();
            state.setProperty (IDs::process, processing, nullptr);
            return new VolumeAndPanPlugin ({ *edit, state, false });
        }

        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit = testEngine.createEdit();
        int callbacks = 0;
    };
}

TEST_F (InhibitorTest, HoldsSwitchProcessingOnAndOff)
{
    auto plugin = makePlugin (false);

    {
        PluginUnloadInhibitor inhibitor (plugin, [this] { ++callbacks; });
        EXPECT_EQ (callbacks, 0);

        // An editor opens and closes.
        inhibitor.acquire();
        EXPECT_TRUE (plugin->processing.get());
        inhibitor.acquire();
        inhibitor.release();
        EXPECT_TRUE (plugin->processing.get());
        inhibitor.release();
        EXPECT_FALSE (plugin->processing.get());
        EXPECT_EQ (callbacks, 2);

        inhibitor.acquire();
        EXPECT_EQ (callbacks, 3);
    }

    EXPECT_FALSE (plugin->processing.get()) << "a hold left at destruction is released";
    EXPECT_EQ (callbacks, 4);

    PluginUnloadInhibitor alreadyOn (makePlugin (true), [this] { ++callbacks; });
    EXPECT_EQ (callbacks, 5);
}

TEST_F (InhibitorTest, RunningJobsKeepThePluginLoaded)
{
    auto plugin = makePlugin (false);
    PluginUnloadInhibitor inhibitor (plugin, [this] { ++callbacks; });

    // As a render job is built: a hold while building, then the job keeps it on.
    inhibitor.acquire();
    ClipEffect::ClipEffectRenderJob::Ptr first (new UnfinishedJob (testEngine.engine));
    ClipEffect::ClipEffectRenderJob::Ptr second (new UnfinishedJob (testEngine.engine));
    inhibitor.holdForJob (first);
    inhibitor.holdForJob (second);
    inhibitor.release();

    EXPECT_TRUE (plugin->processing.get());
    EXPECT_EQ (callbacks, 1);
}
