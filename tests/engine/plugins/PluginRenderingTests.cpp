#include "engine/model/automation/AutomationCurve.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/AudioUtilities.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    TimePosition at (double s)  { return TimePosition::fromUnits (s); }

    PluginRenderContext makeContext (juce::AudioBuffer<float>& buffer, int start, int num, TimeRange editTime)
    {
        PluginRenderContext rc;
        rc.destBuffer = &buffer;
        rc.destBufferChannels = juce::AudioChannelSet::canonicalChannelSet (buffer.getNumChannels());
        rc.bufferStartSample = start;
        rc.bufferNumSamples = num;
        rc.editTime = editTime;
        rc.isPlaying = true;
        rc.isRendering = true;
        return rc;
    }

    struct CountingPlugin  : public Plugin
    {
        explicit CountingPlugin (Edit& e)  : Plugin ({ e, juce::ValueTree (IDs::PLUGIN) }) {}
        ~CountingPlugin() override          { notifyListenersOfDeletion(); }

        juce::String getPluginType() override   { return "counting"; }
        juce::String getName() const override   { return "counting"; }

        void initialise (const PluginInitialisationInfo& info) override  { ++numInitialises; lastRate = info.sampleRate; }
        void deinitialise() override                                     { ++numDeinitialises; }
        void applyToBuffer (const PluginRenderContext&) override         { ++numBlocks; }

        int numInitialises = 0, numDeinitialises = 0, numBlocks = 0;
        double lastRate = 0.0;
    };
}

TEST (PluginRendering, VolumeAndPanGiveTheFaderAndPanLawGains)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();

    struct Case { PanLaw defaultLaw; float dB; float pan; int numChannels; float left; float right; };
    const float sineCentre = std::sin (juce::MathConstants<float>::pi / 4.0f);   // -3 dB

    // Unless the "panLaw" setting says otherwise the default law is linear: unity at
    // 0 dB and centre, twice the gain on the near side at a hard pan.
    for (auto c : { Case { PanLawLinear,         0.0f,    0.0f,  2, 1.0f,   1.0f },
                    Case { PanLawLinear,         0.0f,   -1.0f,  2, 2.0f,   0.0f },
                    Case { PanLawLinear,         0.0f,    1.0f,  2, 0.0f,   2.0f },
                    Case { PanLawLinear,        -6.0f,    0.0f,  2, juce::Decibels::decibelsToGain (-6.0f),
                                                                    juce::Decibels::decibelsToGain (-6.0f) },
                    Case { PanLawLinear,         6.0f,   -1.0f,  2, 2.0f * juce::Decibels::decibelsToGain (6.0f), 0.0f },
                    Case { PanLawLinear,      -100.0f,    0.0f,  2, 0.0f,   0.0f },
                    Case { PanLawLinear,         0.0f,    1.0f,  1, 1.0f,   1.0f },   // mono ignores pan
                    Case { PanLawSine3dBCentre,  0.0f,    0.0f,  2, sineCentre, sineCentre },
                    Case { PanLawSine3dBCentre,  0.0f,   -1.0f,  2, 1.0f,   0.0f } })
    {
        SCOPED_TRACE (juce::String (c.dB) + " dB, pan " + juce::String (c.pan) + ", channels " + juce::String (c.numChannels)
                       + ", default law " + juce::String ((int) c.defaultLaw));
        setDefaultPanLaw (c.defaultLaw);

        auto state = VolumeAndPanPlugin::create();
        state.setProperty (IDs::volume, decibelsToFaderPosition (c.dB), nullptr);
        state.setProperty (IDs::pan, c.pan, nullptr);
        auto plugin = edit->getPluginCache().getOrCreatePluginFor (state);
        ASSERT_NE (dynamic_cast<VolumeAndPanPlugin*> (plugin.get()), nullptr);

        plugin->baseClassInitialise ({ {}, 44100.0, 256 });

        // Only the samples of the block change.
        juce::AudioBuffer<float> buffer (c.numChannels, 300);
        for (int ch = 0; ch < c.numChannels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 300);

        plugin->applyToBufferWithAutomation (makeContext (buffer, 20, 256, { at (0.0), at (256.0 / 44100.0) }));

        EXPECT_EQ (buffer.getSample (0, 19), 1.0f);
        EXPECT_EQ (buffer.getSample (0, 276), 1.0f);

        for (int i : { 20, 150, 275 })
        {
            EXPECT_NEAR (buffer.getSample (0, i), c.left, 1.0e-4f);

            if (c.numChannels > 1)
            {
                EXPECT_NEAR (buffer.getSample (1, i), c.right, 1.0e-4f);
            }
        }

        // A disabled plugin leaves the audio alone.
        plugin->setEnabled (false);
        buffer.clear();
        buffer.setSample (0, 30, 0.5f);
        plugin->applyToBufferWithAutomation (makeContext (buffer, 0, 256, { at (0.0), at (0.1) }));
        EXPECT_EQ (buffer.getSample (0, 30), 0.5f);

        plugin->baseClassDeinitialise();
        setDefaultPanLaw (PanLawLinear);
    }
}

TEST (PluginRendering, AVolumeCurveDrivesTheGainAcrossBlocks)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();

    auto state = VolumeAndPanPlugin::create();
    // Centred, each channel carries the fader's gain.
    auto plugin = edit->getPluginCache().getOrCreatePluginFor (state);
    auto* p = dynamic_cast<VolumeAndPanPlugin*> (plugin.get());
    ASSERT_NE (p, nullptr);

    auto& curve = p->volParam->getCurve();
    curve.addPoint (at (0.0), 0.0f, 0.0f);
    curve.addPoint (at (1.0), decibelsToFaderPosition (0.0f), 0.0f);
    EXPECT_TRUE (p->isAutomationActive());

    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 441, numBlocks = 100;
    p->baseClassInitialise ({ {}, sampleRate, blockSize });

    juce::AudioBuffer<float> output (2, blockSize * numBlocks);
    output.clear();

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::FloatVectorOperations::fill (block.getWritePointer (0), 1.0f, blockSize);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), 1.0f, blockSize);

        const auto start = at (b * blockSize / sampleRate);
        p->applyToBufferWithAutomation (makeContext (block, 0, blockSize, { start, at ((b + 1) * blockSize / sampleRate) }));

        // Each block ends at the gain of the curve at the block's start.
        const auto expected = faderPositionToGain (curve.getValueAt (start));
        EXPECT_NEAR (block.getSample (0, blockSize - 1), expected, 1.0e-4f) << "block " << b;
        output.copyFrom (0, b * blockSize, block, 0, 0, blockSize);
    }

    // The level rises smoothly from silence, without a step.
    float previous = output.getSample (0, 0);
    EXPECT_NEAR (previous, 0.0f, 1.0e-6f);

    for (int i = 1; i < output.getNumSamples(); ++i)
    {
        const auto s = output.getSample (0, i);
        ASSERT_GE (s, previous - 1.0e-6f) << "sample " << i;
        ASSERT_LT (s - previous, 0.01f) << "sample " << i;
        previous = s;
    }

    EXPECT_NEAR (previous, faderPositionToGain (curve.getValueAt (at (0.99))), 1.0e-4f);

    // The parameter now holds the value of the last block's start.
    EXPECT_NEAR (p->volParam->getCurrentValue(), curve.getValueAt (at (0.99)), 1.0e-5f);
    p->baseClassDeinitialise();
}

TEST (PluginRendering, InitialisationIsCountedAndRenewedForANewStreamShape)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();
    juce::ReferenceCountedObjectPtr<CountingPlugin> p (new CountingPlugin (*edit));

    EXPECT_FALSE (p->isInitialised());
    p->baseClassInitialise ({ {}, 44100.0, 512 });
    p->baseClassInitialise ({ {}, 44100.0, 512 });
    EXPECT_EQ (p->numInitialises, 1);
    EXPECT_EQ (p->getNumInitialisations(), 2);

    // A new sample rate prepares the plugin again without a new count.
    p->baseClassInitialise ({ {}, 48000.0, 512 });
    EXPECT_EQ (p->numInitialises, 2);
    EXPECT_EQ (p->lastRate, 48000.0);
    EXPECT_EQ (p->getSampleRate(), 48000.0);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    p->applyToBufferWithAutomation (makeContext (buffer, 0, 64, { at (0.0), at (0.01) }));
    EXPECT_EQ (p->numBlocks, 1);

    // Disabled: skipped unless the caller lets the plugin handle its own bypass.
    p->setEnabled (false);
    auto rc = makeContext (buffer, 0, 64, { at (0.0), at (0.01) });
    p->applyToBufferWithAutomation (rc);
    EXPECT_EQ (p->numBlocks, 1);
    rc.allowBypassedProcessing = true;
    p->applyToBufferWithAutomation (rc);
    EXPECT_EQ (p->numBlocks, 2);

    p->baseClassDeinitialise();
    p->baseClassDeinitialise();
    EXPECT_EQ (p->numDeinitialises, 0);
    EXPECT_TRUE (p->isInitialised());
    p->baseClassDeinitialise();
    EXPECT_EQ (p->numDeinitialises, 1);
    EXPECT_FALSE (p->isInitialised());
}
