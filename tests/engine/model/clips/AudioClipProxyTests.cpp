#include "engine/model/clips/ProxyGeneratorJob.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioProxyGenerator.h"
#include "tests/common/TestEngine.h"
#include "tests/common/AudioTestHelpers.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::readAudioFile;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int sourceFrames = 88200;

    /** A 441 Hz tone whose level rises steadily over the file, so that where in the
        source a stretched block came from can be told by its level. */
    juce::AudioBuffer<float> makeRisingTone (int numFrames, float startLevel = 0.05f)
    {
        juce::AudioBuffer<float> b (2, numFrames);

        for (int i = 0; i < numFrames; ++i)
        {
            const float level = startLevel + 0.9f * (float) i / (float) numFrames;
            const float v = level * std::sin (juce::MathConstants<float>::twoPi * 441.0f * (float) i / (float) rate);
            b.setSample (0, i, v);
            b.setSample (1, i, v);
        }

        return b;
    }

    double rmsAround (const juce::AudioBuffer<float>& b, int centre, int halfWidth = 441)
    {
        return b.getRMSLevel (0, juce::jlimit (0, b.getNumSamples() - 2 * halfWidth, centre - halfWidth), 2 * halfWidth);
    }

    struct AudioClipProxyTest  : public ::testing::Test
    {
        juce::File writeSource (const juce::String& name, const juce::AudioBuffer<float>& signal)
        {
            auto f = folder.getChildFile (name);
            EXPECT_TRUE (quellmark::testing::writeWavFile (f, signal, rate, 24));
            return f;
        }

        WaveAudioClip& addClip (const juce::File& source, double length)
        {
            auto* clip = insertWaveClipForFile (*edit.owner, "Proxied", source,
                                                { { TimePosition(), TimePosition::fromUnits (length) }, {} },
                                                DeleteExistingClips::no);
            EXPECT_NE (clip, nullptr);
            return *clip;
        }

        AudioProxyGenerator& generator()    { return edit.engine.getAudioFileManager().getProxyGenerator(); }

        /** Waits for the clip's check to run and the proxy it asked for to be written. */
        AudioFile waitForProxy (AudioClipBase& clip)
        {
            EXPECT_TRUE (runDispatchLoopUntil ([&] { return ! clip.isProxyCheckPending(); }));
            const auto proxy = clip.getPlaybackProxyFile();
            EXPECT_TRUE (runDispatchLoopUntil ([&] { return ! generator().hasJobFor (proxy)
                                                             && proxy.getFile().existsAsFile(); }, 30000));
            return proxy;
        }

        juce::Array<juce::File> tempRenders() const
        {
            return edit.edit->getTempDirectory (true).findChildFiles (juce::File::findFiles, false, "temp_proxy_*");
        }

        quellmark::testing::TestEdit edit;
        juce::File folder { quellmark::testing::createTemporaryFolder ("clip-proxies") };
    };
}

TEST_F (AudioClipProxyTest, OnlyStretchingOrPitchingNeedsAClipProxy)
{
    auto& clip = addClip (writeSource ("tone.wav", makeRisingTone (4410)), 0.1);

    struct Case { const char* name; int mode; double speed; float pitch; bool autoPitch; bool expected; };
    const Case cases[] = {
        { "plain",                   0, 1.0, 0.0f,  false, false },
        { "speed without a mode",    0, 1.5, 0.0f,  false, false },
        { "speed with a mode",       6, 1.5, 0.0f,  false, true },
        { "mode at speed 1",         6, 1.0, 0.0f,  false, false },
        { "melodyne at speed 1",     5, 1.0, 0.0f,  false, true },
        { "pitch change",            0, 1.0, 0.01f, false, true },
        { "auto pitch",              0, 1.0, 0.0f,  true,  true },
    };

    for (auto& c : cases)
    {
        clip.state.setProperty (IDs::elastiqueMode, c.mode, nullptr);
        clip.state.setProperty (IDs::speed, c.speed, nullptr);
        clip.state.setProperty (IDs::pitchChange, c.pitch, nullptr);
        clip.state.setProperty (IDs::autoPitch, c.autoPitch, nullptr);
        EXPECT_EQ (clip.requiresProxy(), c.expected) << c.name;

        const auto file = clip.getPlaybackProxyFile();

        if (c.expected)
            EXPECT_TRUE (file.getFile().getFileName().startsWith ("clip_0_" + clip.itemID.toString() + "_")) << c.name;
        else
            EXPECT_EQ (file, clip.getPlayedAudioFile()) << c.name;
    }

    clip.state.setProperty (IDs::elastiqueMode, 0, nullptr);
    clip.state.setProperty (IDs::pitchChange, 0.0f, nullptr);
    clip.state.setProperty (IDs::autoPitch, false, nullptr);
    clip.state.setProperty (IDs::speed, 1.0, nullptr);
    clip.setProxyAllowed (false);
    clip.state.setProperty (IDs::pitchChange, 2.0f, nullptr);
    EXPECT_FALSE (clip.requiresProxy());
    EXPECT_EQ (clip.getPlaybackProxyFile(), clip.getPlayedAudioFile());
}

TEST_F (AudioClipProxyTest, TheHashIgnoresTheNameButNotThePitch)
{
    auto& clip = addClip (writeSource ("tone.wav", makeRisingTone (4410)), 0.1);
    const auto before = clip.computeProxyHash();

    clip.setName ("Another name");
    EXPECT_EQ (clip.computeProxyHash(), before);

    clip.state.setProperty (IDs::pitchChange, 0.01f, nullptr);
    EXPECT_NE (clip.computeProxyHash(), before);
}

TEST_F (AudioClipProxyTest, AClipAtDoubleSpeedGetsAStretchedProxyNamedByItsHash)
{
    auto& clip = addClip (writeSource ("tone.wav", makeRisingTone (sourceFrames)), 0.8);
    clip.setStretchMode (TimeStretcher::elastiquePro);
    clip.setSpeedRatio (2.0);
    ASSERT_TRUE (clip.requiresProxy());

    const auto proxy = waitForProxy (clip);
    EXPECT_EQ (proxy.getFile().getFileName(),
               "clip_0_" + clip.itemID.toString() + "_" + juce::String::toHexString (clip.computeProxyHash()) + ".wav");
    EXPECT_EQ (proxy.getFile().getParentDirectory(), edit.edit->getTempDirectory (false));
    EXPECT_TRUE (tempRenders().isEmpty());

    const auto source = makeRisingTone (sourceFrames);
    const auto out = readAudioFile (proxy.getFile());
    ASSERT_EQ (out.getNumChannels(), 2);

    // Whole 1024-sample blocks covering the clip's 0.8 s.
    EXPECT_EQ (out.getNumSamples(), (1 + (int) std::floor (0.8 * rate / 1024)) * 1024);

    // Each part of the proxy is as loud as the part of the source played twice as fast.
    for (const double t : { 0.1, 0.3, 0.5, 0.7 })
    {
        const int pos = (int) (t * rate);
        EXPECT_NEAR (rmsAround (out, pos), rmsAround (source, 2 * pos), 0.06) << "at " << t << " s";
    }
}

TEST_F (AudioClipProxyTest, AProxyIsReusedByItsHashAndRenderedAgainWhenTheSourceChanges)
{
    const auto sourceFile = writeSource ("tone.wav", makeRisingTone (sourceFrames));
    auto& clip = addClip (sourceFile, 0.5);
    clip.state.setProperty (IDs::pitchChange, 3.0f, nullptr);

    const auto first = waitForProxy (clip);
    const auto firstTime = first.getFile().getLastModificationTime();

    // A change that leaves the hash alone doesn't render again.
    clip.setName ("Renamed");
    ASSERT_TRUE (clip.isProxyCheckPending());
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! clip.isProxyCheckPending(); }));
    EXPECT_FALSE (generator().hasJobFor (first));
    EXPECT_EQ (clip.getPlaybackProxyFile(), first);
    EXPECT_EQ (first.getFile().getLastModificationTime(), firstTime);

    // Another source gives another hash: a new proxy, and the old one goes.
    const auto otherFile = writeSource ("other.wav", makeRisingTone (sourceFrames, 0.5f));
    clip.state.setProperty (IDs::source, otherFile.getFullPathName(), nullptr);
    const auto second = waitForProxy (clip);
    EXPECT_NE (second, first);
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return ! first.getFile().existsAsFile(); }));
    EXPECT_TRUE (tempRenders().isEmpty());
}

TEST_F (AudioClipProxyTest, APlainCopyHoldsTheSourceExactly)
{
    const auto signal = makeRisingTone (70000);
    auto& clip = addClip (writeSource ("tone.wav", signal), 1.0);
    const AudioFile proxy (edit.engine, edit.edit->getTempDirectory (true).getChildFile ("proxy_copy.wav"));

    ProxyGeneratorJob job (clip.getPlayedAudioFile(), proxy, clip, false);
    ASSERT_TRUE (job.render());

    const auto out = readAudioFile (proxy.getFile());
    ASSERT_EQ (out.getNumSamples(), signal.getNumSamples());

    const auto source = readAudioFile (clip.getPlayedAudioFile().getFile());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); i += 97)
            ASSERT_EQ (out.getSample (c, i), source.getSample (c, i)) << c << ", " << i;

    EXPECT_TRUE (tempRenders().isEmpty());
}

TEST_F (AudioClipProxyTest, AFailedOrStoppedRenderLeavesNoFinishedLookingFile)
{
    auto& clip = addClip (writeSource ("tone.wav", makeRisingTone (sourceFrames)), 0.5);
    clip.state.setProperty (IDs::pitchChange, 3.0f, nullptr);
    const auto tempDir = edit.edit->getTempDirectory (true);

    struct Case { const char* name; bool stretched; bool missingSource; };
    const Case cases[] = {
        { "stopped stretch", true,  false },
        { "stopped copy",    false, false },
        { "missing source",  false, true },
    };

    for (auto& c : cases)
    {
        const AudioFile proxy (edit.engine, tempDir.getChildFile (juce::String ("proxy_") + c.name + ".wav"));
        const AudioFile source = c.missingSource ? AudioFile (edit.engine, folder.getChildFile ("missing.wav"))
                                                 : clip.getPlayedAudioFile();

        ProxyGeneratorJob job (source, proxy, clip, c.stretched);

        if (! c.missingSource)
            job.signalJobShouldExit();

        EXPECT_FALSE (job.render()) << c.name;
        EXPECT_FALSE (proxy.getFile().existsAsFile()) << c.name;
        EXPECT_TRUE (tempRenders().isEmpty()) << c.name;
    }

    // A proxy already in place stays as it was when a new render of it fails.
    const AudioFile existing (edit.engine, tempDir.getChildFile ("proxy_existing.wav"));
    ASSERT_TRUE (existing.getFile().replaceWithText ("finished earlier"));
    ProxyGeneratorJob job (clip.getPlayedAudioFile(), existing, clip, true);
    job.signalJobShouldExit();
    EXPECT_FALSE (job.render());
    EXPECT_EQ (existing.getFile().loadFileAsString(), "finished earlier");
    EXPECT_TRUE (tempRenders().isEmpty());
}

TEST_F (AudioClipProxyTest, ASourceThatIsSlowToReadPlaysFromAnExactWavCopy)
{
    const auto signal = makeRisingTone (30000);
    const auto flacFile = folder.getChildFile ("tone.flac");

    {
        auto stream = std::make_unique<juce::FileOutputStream> (flacFile);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    }

    auto& clip = addClip (flacFile, 0.5);
    ASSERT_TRUE (clip.getPlayedAudioFile().getInfo().needsCachedProxy);
    EXPECT_FALSE (clip.requiresProxy());

    clip.changed();
    const auto proxy = waitForProxy (clip);
    EXPECT_EQ (proxy.getFile().getFileName(), "proxy_" + juce::String::toHexString (clip.getContentHash()) + ".wav");

    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> sourceReader (flac.createReaderFor (new juce::FileInputStream (flacFile), true));
    ASSERT_NE (sourceReader, nullptr);
    juce::AudioBuffer<float> source (2, (int) sourceReader->lengthInSamples);
    sourceReader->read (&source, 0, source.getNumSamples(), 0, true, true);

    const auto out = readAudioFile (proxy.getFile());
    ASSERT_EQ (out.getNumSamples(), source.getNumSamples());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); i += 89)
            ASSERT_EQ (out.getSample (c, i), source.getSample (c, i)) << c << ", " << i;
}
