#include "engine/model/automation/AutomationCurveSource.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/model/clips/effects/PluginEffect.h"
#include "engine/model/clips/effects/VolumeEffect.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    /** An edit with one audio track holding a wave clip whose effect chain is a volume
        effect and a plugin effect around a volume plugin. */
    struct EditClipEffectsTests  : public ::testing::Test
    {
        juce::ValueTree makeState()
        {
            const auto source = testEngine.writeAudioFile ("source.wav", quellmark::testing::signals::pattern (2, 4410)).getFile();

            juce::ValueTree clip (IDs::AUDIOCLIP, { { IDs::id, 101 }, { IDs::source, source.getFullPathName() },
                                                    { IDs::start, 0.0 }, { IDs::length, 0.1 }, { IDs::proxyAllowed, false } });
            juce::ValueTree effects (IDs::EFFECTS);
            effects.appendChild (juce::ValueTree (IDs::EFFECT, { { IDs::type, "volume" } }), nullptr);
            effects.appendChild (juce::ValueTree (IDs::EFFECT, { { IDs::type, "filter" } },
                                                  { juce::ValueTree (IDs::PLUGIN, { { IDs::type, "volume" } }) }), nullptr);
            clip.appendChild (effects, nullptr);

            juce::ValueTree state (IDs::EDIT);
            state.appendChild (juce::ValueTree (IDs::TRACK, { { IDs::id, 100 } }, { clip }), nullptr);
            return state;
        }

        std::unique_ptr<Edit> load (juce::ValueTree state)
        {
            quellmark::testing::TestEngine::EditSpec spec;
            spec.state = state;
            spec.pathResolver = quellmark::testing::TestEngine::resolveAbsolutePathsOnly;
            return testEngine.createEditWith (spec);
        }

        quellmark::testing::TestEngine testEngine;
    };
}

TEST_F (EditClipEffectsTests, ClipEffectsAndTheirPluginsAreCollectedAndTheirCurvesReadyAfterLoading)
{
    auto edit = load (makeState());
    const auto effects = collectClipEffects (*edit);
    ASSERT_EQ (effects.size(), 2);

    auto* volume = dynamic_cast<VolumeEffect*> (effects[0]);
    auto* pluginEffect = dynamic_cast<PluginEffect*> (effects[1]);
    ASSERT_NE (volume, nullptr);
    ASSERT_NE (pluginEffect, nullptr);
    ASSERT_NE (pluginEffect->plugin, nullptr);
    EXPECT_TRUE (getAllPlugins (*edit, false).contains (pluginEffect->plugin.get()));

    // A curve stored with the edit is ready to play as soon as the edit is loaded again.
    ASSERT_NE (volume->plugin, nullptr);
    volume->plugin->volParam->getCurve().addPoint (TimePosition::fromUnits (0.05), 0.3f, 0.0f);
    edit->flushState();
    auto reloaded = load (edit->state.createCopy());
    edit.reset();

    auto* reloadedVolume = dynamic_cast<VolumeEffect*> (collectClipEffects (*reloaded)[0]);
    ASSERT_NE (reloadedVolume, nullptr);
    ASSERT_EQ (reloadedVolume->plugin->volParam->getCurve().getNumPoints(), 1);
    EXPECT_TRUE (reloadedVolume->plugin->volParam->getCurveSource().areInterpolatedPointsUpToDate());
}
