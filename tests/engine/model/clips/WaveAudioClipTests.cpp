#include "engine/model/clips/WaveAudioClip.h"
#include "tests/engine/model/clips/ClipTestEdit.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;
using quellmark::testing::ClipTestEdit;

namespace
{
    juce::File writeSilentWave (double seconds, double sampleRate, const juce::StringPairArray& metadata = {})
    {
        auto file = quellmark::testing::createTemporaryFolder ("wave-clip").getChildFile ("loop.wav");
        auto stream = file.createOutputStream();
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.release(), sampleRate, 1, 16, metadata, 0));

        juce::AudioBuffer<float> silence (1, (int) (seconds * sampleRate));
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
        return file;
    }
}

TEST (WaveAudioClip, MissingLoopInformationComesFromTheEditAndTheSource)
{
    ClipTestEdit fixture;
    const auto source = writeSilentWave (6.0, 8000.0);

    juce::ValueTree v (IDs::AUDIOCLIP);
    v.setProperty (IDs::source, source.getFullPathName(), nullptr);
    juce::ValueTree loop (IDs::LOOPINFO);
    loop.setProperty (IDs::numerator, 3, nullptr);
    v.appendChild (loop, nullptr);

    auto* clip = dynamic_cast<WaveAudioClip*> (insertClipWithState (*fixture.owner, v, "Loop", TrackItem::Type::wave,
                                                                    { { TimePosition(), TimePosition::fromUnits (6.0) }, {} },
                                                                    DeleteExistingClips::no));
    ASSERT_NE (clip, nullptr);

    // At the edit's 4/4 and 120 bpm a 6 second source is 12 beats; a numerator
    // already there stays.
    EXPECT_EQ (clip->loopInfo.getNumerator(), 3);
    EXPECT_EQ (clip->loopInfo.getDenominator(), 4);
    EXPECT_DOUBLE_EQ (clip->loopInfo.getNumBeats(), 12.0);
}

TEST (WaveAudioClip, LoopsOfAFileAreLaidOutAtTheEditsTempo)
{
    struct Case { const char* what; bool oneShot; int rootNote; bool autoTempo; double length; bool autoPitch; };

    const Case cases[] =
    {
        { "four beat loop",     false, -1, true,  2.0, false },
        { "one shot with root", true,  60, false, 5.0, true },
    };

    for (auto& c : cases)
    {
        ClipTestEdit fixture;

        juce::StringPairArray metadata;
        metadata.set (juce::WavAudioFormat::acidBeats, "4");
        metadata.set (juce::WavAudioFormat::acidNumerator, "4");
        metadata.set (juce::WavAudioFormat::acidDenominator, "4");
        metadata.set (juce::WavAudioFormat::acidOneShot, c.oneShot ? "1" : "0");
        metadata.set (juce::WavAudioFormat::acidRootSet, c.rootNote >= 0 ? "1" : "0");
        metadata.set (juce::WavAudioFormat::acidRootNote, juce::String (juce::jmax (0, c.rootNote)));
        metadata.set (juce::WavAudioFormat::acidTempo, "100");
        const auto source = writeSilentWave (2.4, 8000.0, metadata);

        juce::ValueTree v (IDs::AUDIOCLIP);
        v.setProperty (IDs::source, source.getFullPathName(), nullptr);

        auto* clip = insertClipWithState (*fixture.owner, v, "Loop", TrackItem::Type::wave,
                                          { { TimePosition::fromUnits (1.0), TimePosition::fromUnits (6.0) }, {} },
                                          DeleteExistingClips::no);
        ASSERT_NE (clip, nullptr) << c.what;

        EXPECT_EQ ((bool) clip->state[IDs::autoTempo], c.autoTempo) << c.what;
        EXPECT_EQ ((bool) clip->state[IDs::autoPitch], c.autoPitch) << c.what;
        EXPECT_DOUBLE_EQ (clip->getPosition().getLength().inUnits(), c.length) << c.what;
        EXPECT_EQ ((int) clip->state[IDs::sync], (int) Clip::syncBarsBeats) << c.what;
        EXPECT_TRUE (clip->state.getChildWithName (IDs::LOOPINFO).hasProperty (IDs::numBeats)) << c.what;
    }
}

TEST (WaveAudioClip, LoopsUnlessLeftToMelodyneAndHasTakesOnlyWhenItsTakesHoldOne)
{
    ClipTestEdit fixture;
    const auto source = writeSilentWave (1.0, 8000.0);
    auto* clip = insertWaveClipForFile (*fixture.owner, "Loop", source,
                                        { { TimePosition(), TimePosition::fromUnits (1.0) }, {} }, DeleteExistingClips::no);
    ASSERT_NE (clip, nullptr);

    for (auto [mode, loops] : { std::pair { 0, true }, { 5, false }, { 6, true } })
    {
        clip->state.setProperty (IDs::elastiqueMode, mode, nullptr);
        EXPECT_EQ (clip->canLoop(), loops) << "stretch mode " << mode;
    }

    EXPECT_FALSE (clip->hasAnyTakes());
    juce::ValueTree takes (IDs::TAKES);
    clip->state.appendChild (takes, nullptr);
    EXPECT_FALSE (clip->hasAnyTakes());
    takes.appendChild (juce::ValueTree (IDs::TAKE), nullptr);
    EXPECT_TRUE (clip->hasAnyTakes());
}
