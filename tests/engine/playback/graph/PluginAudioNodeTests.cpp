#include "engine/playback/graph/PluginAudioNode.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "tests/common/TestEngine.h"
#include "tests/engine/playback/graph/NodeTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quellmark::engine;
using quellmark::testing::ConstantNode;
using quellmark::testing::renderNode;

namespace
{
    TimePosition at (double s)              { return TimePosition::fromUnits (s); }
    TimeRange range (double s, double e)    { return { at (s), at (e) }; }

    /** Doubles its input and delays it by a whole number of samples, which it reports
        as its latency. */
    struct DelayingPlugin  : public Plugin
    {
        DelayingPlugin (Edit& e, int delay)  : Plugin ({ e, juce::ValueTree (IDs::PLUGIN) }), delaySamples (delay) {}
        ~DelayingPlugin() override          { notifyListenersOfDeletion(); }

        juce::String getPluginType() override   { return "delaying"; }
        juce::String getName() const override   { return "delaying"; }

        double getLatencySeconds() override     { return delaySamples / getSampleRate(); }
        void reset() override                   { ++numResets; }
        bool takesMidiInput() override          { return midiInput; }
        bool noTail() override                  { return ! tail; }

        void initialise (const PluginInitialisationInfo&) override
        {
            ++numInitialises;
            history.assign ((size_t) delaySamples, 0.0f);
        }

        void deinitialise() override            { ++numDeinitialises; }

        void applyToBuffer (const PluginRenderContext& rc) override
        {
            ++numBlocks;
            lastContext = rc;

            for (int i = 0; i < rc.bufferNumSamples; ++i)
            {
                auto* left = rc.destBuffer->getWritePointer (0, rc.bufferStartSample);
                float out = 2.0f * left[i];

                if (delaySamples > 0)
                {
                    history.push_back (out);
                    out = history.front();
                    history.erase (history.begin());
                }

                for (int c = 0; c < rc.destBuffer->getNumChannels(); ++c)
                    rc.destBuffer->setSample (c, rc.bufferStartSample + i, out);
            }
        }

        const int delaySamples;
        bool midiInput = false, tail = false;
        std::vector<float> history;
        int numInitialises = 0, numDeinitialises = 0, numBlocks = 0, numResets = 0;
        PluginRenderContext lastContext;
    };

    using DelayingPluginPtr = juce::ReferenceCountedObjectPtr<DelayingPlugin>;

    /** Plays the stream time of each sample. */
    struct StreamTimeNode  : public ConstantNode
    {
        StreamTimeNode()  : ConstantNode (0.0f) {}

        void renderReplacing (const BlockRenderContext& rc) override
        {
            for (int c = 0; c < rc.destBuffer->getNumChannels(); ++c)
                for (int i = 0; i < rc.bufferNumSamples; ++i)
                    rc.destBuffer->setSample (c, rc.bufferStartSample + i,
                                              (float) (rc.streamTime.getStart().inUnits()
                                                         + rc.streamTime.getLength().inUnits() * i / rc.bufferNumSamples));
        }
    };
}

//==============================================================================
TEST (PluginAudioNode, ProcessesWhenEnabledAndPassesTheInputThroughOtherwise)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();

    struct Case { bool enabled, frozen, rendering; float expected; };

    for (auto c : { Case { true,  false, true,  2.0f },
                    Case { true,  false, false, 2.0f },
                    Case { false, false, true,  1.0f },     // disabled: untouched, also offline
                    Case { false, false, false, 1.0f },
                    Case { true,  true,  false, 1.0f },     // frozen: only an offline render processes
                    Case { true,  true,  true,  2.0f } })
    {
        for (bool mixing : { false, true })
        {
            SCOPED_TRACE (juce::String ("enabled ") + (c.enabled ? "1" : "0") + ", frozen " + (c.frozen ? "1" : "0")
                          + ", rendering " + (c.rendering ? "1" : "0") + (mixing ? ", mixing" : ""));

            DelayingPluginPtr plugin (new DelayingPlugin (*edit, 0));
            plugin->setEnabled (c.enabled);
            plugin->frozen = c.frozen;

            PluginAudioNode node (plugin, std::make_unique<ConstantNode> (1.0f));
            OfflinePlayHead playHead;
            playHead.play (range (0.0, 10.0), false);

            NodePlayInfo info;
            info.sampleRate = 1000.0;
            info.blockSizeSamples = 64;
            info.playhead = &playHead;
            node.prepareNodeToPlay (info);

            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            BlockRenderContext rc;
            rc.setPlayHead (&playHead);
            rc.destBuffer = &buffer;
            rc.destBufferChannels = juce::AudioChannelSet::stereo();
            rc.bufferNumSamples = 64;
            rc.streamTime = range (0.0, 0.064);
            rc.isRendering = c.rendering;

            if (mixing)
            {
                juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 64);
                juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.5f, 64);
                node.renderMixing (rc);
            }
            else
            {
                node.renderReplacing (rc);
            }

            const float base = mixing ? 0.5f : 0.0f;
            EXPECT_EQ (buffer.getSample (0, 10), base + c.expected);
            EXPECT_EQ (buffer.getSample (1, 63), base + c.expected);
            node.releaseNodeResources();
        }
    }
}

TEST (PluginAudioNode, FeedsALatentPluginInputFromLaterSoItsDelayIsRemoved)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();

    // 5 ms at 1 kHz.
    DelayingPluginPtr plugin (new DelayingPlugin (*edit, 5));
    PluginAudioNode node (plugin, std::make_unique<StreamTimeNode>());

    OfflinePlayHead playHead;
    playHead.play (range (0.0, 10.0), false);
    const auto out = renderNode (node, playHead, 1000.0, 500, 64);

    // The first samples are the plugin's empty delay line; after them the output lines
    // up with the stream (doubled by the plugin).
    for (int i = 5; i < 500; ++i)
        ASSERT_NEAR (out.getSample (0, i), 2.0f * (float) (i / 1000.0), 1.0e-5f) << "sample " << i;

    EXPECT_NEAR (plugin->lastContext.editTime.getStart().inUnits(), 448.0 / 1000.0 + 0.005, 1.0e-9);
    EXPECT_TRUE (plugin->lastContext.isPlaying);
    EXPECT_TRUE (plugin->lastContext.isRendering);
    EXPECT_FALSE (plugin->lastContext.allowBypassedProcessing);
}

TEST (PluginAudioNode, PreparesThePluginOnceAndReleasesItOnce)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();
    DelayingPluginPtr plugin (new DelayingPlugin (*edit, 0));

    NodePlayInfo info;
    info.sampleRate = 1000.0;
    info.blockSizeSamples = 64;

    {
        PluginAudioNode node (plugin, std::make_unique<ConstantNode> (1.0f));
        node.prepareNodeToPlay (info);
        node.prepareNodeToPlay (info);
        EXPECT_EQ (plugin->getNumInitialisations(), 1);

        node.releaseNodeResources();
        node.releaseNodeResources();
        EXPECT_EQ (plugin->getNumInitialisations(), 0);
        EXPECT_EQ (plugin->numDeinitialises, 1);

        // Prepared again and never released: destruction lets the plugin go.
        node.prepareNodeToPlay (info);
        EXPECT_EQ (plugin->getNumInitialisations(), 1);
    }

    EXPECT_EQ (plugin->getNumInitialisations(), 0);
    EXPECT_EQ (plugin->numDeinitialises, 2);

    {
        PluginAudioNode unprepared (plugin, std::make_unique<ConstantNode> (1.0f));
    }

    EXPECT_EQ (plugin->numDeinitialises, 2);
}

TEST (PluginAudioNode, ResetsThePluginWhenThePlayHeadJumps)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();

    for (bool enabled : { true, false })
    {
        DelayingPluginPtr plugin (new DelayingPlugin (*edit, 0));
        plugin->setEnabled (enabled);
        PluginAudioNode node (plugin, std::make_unique<ConstantNode> (1.0f));

        OfflinePlayHead playHead;
        playHead.play (range (0.0, 10.0), false);
        renderNode (node, playHead, 1000.0, 640, 64);              // one jump, then contiguous blocks
        renderNode (node, playHead, 1000.0, 640, 64, 0.0f, true);  // again, mixing
        EXPECT_EQ (plugin->numResets, 2);
        EXPECT_EQ (plugin->numBlocks, enabled ? 20 : 0);
    }
}

TEST (PluginAudioNode, WithoutInputThePluginProcessesSilence)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();
    DelayingPluginPtr plugin (new DelayingPlugin (*edit, 0));
    PluginAudioNode node (plugin, nullptr);

    NodeProperties props;
    node.getNodeProperties (props);
    EXPECT_FALSE (props.hasAudio);
    EXPECT_EQ (props.numberOfChannels, 0);
    EXPECT_TRUE (node.isReady());

    OfflinePlayHead playHead;
    playHead.play (range (0.0, 10.0), false);
    const auto out = renderNode (node, playHead, 1000.0, 128, 64, 0.7f);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_EQ (out.getSample (1, 127), 0.0f);
    EXPECT_EQ (plugin->numBlocks, 2);
}

TEST (PluginAudioNode, ReportsItsPropertiesAndWhetherItStays)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();

    struct Case { bool midiInput, tail, staysWithoutAudio; };

    for (auto c : { Case { false, false, false },
                    Case { true,  false, true },
                    Case { false, true,  true } })
    {
        DelayingPluginPtr plugin (new DelayingPlugin (*edit, 0));
        plugin->midiInput = c.midiInput;
        plugin->tail = c.tail;
        PluginAudioNode node (plugin, std::make_unique<ConstantNode> (1.0f));

        NodeProperties props;
        node.getNodeProperties (props);
        EXPECT_TRUE (props.hasAudio);
        EXPECT_EQ (props.hasMidi, c.midiInput);
        EXPECT_EQ (props.numberOfChannels, 2);

        EXPECT_TRUE (node.shouldStayInTree (true, false));
        EXPECT_EQ (node.shouldStayInTree (false, false), c.staysWithoutAudio);
        EXPECT_EQ (node.pluginOfNode(), plugin.get());

        int visited = 0;
        node.visitTree ([&] (AudioNode&) { ++visited; });
        EXPECT_EQ (visited, 2);
    }
}
