#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioProxyGenerator.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "tests/common/AudioTestHelpers.h"
#include "tests/common/TestEngine.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct EditClipFilesTests  : public ::testing::Test
    {
        EditClipFilesTests()
        {
            juce::ValueTree state (IDs::EDIT);
            state.appendChild (juce::ValueTree (IDs::TRACK), nullptr);
            edit = testEngine.createEdit (state);
            edit->setProjectItemID (ProjectItemID (0x3c, 0x4d));
            track = getFirstAudioTrack (*edit);
        }

        juce::File writeSource (const juce::String& name)
        {
            return testEngine.writeAudioFile (name, quellmark::testing::signals::pattern (2, 4410)).getFile();
        }

        /** A wave clip on the audio track that plays a pitched copy of its source, so
            that it has a proxy file of its own. */
        WaveAudioClip* addPitchedClip (const juce::File& source)
        {
            auto* clip = insertWaveClipForFile (*track, "Pitched", source,
                                                { { TimePosition(), TimePosition::fromUnits (0.1) }, {} },
                                                DeleteExistingClips::no);

            if (clip != nullptr)
                clip->state.setProperty (IDs::pitchChange, 2.0f, nullptr);

            return clip;
        }

        AudioProxyGenerator& generator()    { return testEngine.engine.getAudioFileManager().getProxyGenerator(); }

        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit;
        AudioTrack* track = nullptr;
    };

    /** A proxy render that writes part of its file, then keeps going until it is
        told to stop (or gives up after 10 s, so that a failing test can't hang). */
    struct EndlessProxyJob  : public AudioProxyGenerator::GeneratorJob
    {
        using GeneratorJob::GeneratorJob;

        bool render() override
        {
            proxy.getFile().replaceWithText ("half written");
            started.signal();

            for (int i = 0; i < 1000 && ! shouldExit(); ++i)
                stopRequested.wait (10);

            return false;
        }

        juce::WaitableEvent started, stopRequested;
    };
}

TEST_F (EditClipFilesTests, AudioClipsReportTheSourceProxyAndEffectFilesTheyUse)
{
    ASSERT_NE (track, nullptr);
    auto* clip = addPitchedClip (writeSource ("source.wav"));
    ASSERT_NE (clip, nullptr);
    ASSERT_TRUE (clip->requiresProxy());

    // Two effects: the first one's output is an intermediate file the clip still needs.
    juce::ValueTree effects (IDs::EFFECTS);

    for (auto type : { "invert", "invert" })
        effects.appendChild (juce::ValueTree (IDs::EFFECT, { { IDs::type, type } }), nullptr);

    auto* other = insertWaveClipForFile (*track, "Effects", writeSource ("other.wav"),
                                         { { TimePosition::fromUnits (1.0), TimePosition::fromUnits (1.1) }, {} },
                                         DeleteExistingClips::no);
    ASSERT_NE (other, nullptr);
    other->state.appendChild (effects, nullptr);
    ASSERT_NE (other->getClipEffects(), nullptr);
    ASSERT_EQ (other->getClipEffects()->objects.size(), 2);

    const auto firstEffectOutput = other->getClipEffects()->objects[0]->getOutputFile();
    const AudioFile unused (testEngine.engine, edit->getTempDirectory (true).getChildFile ("render_123.wav"));

    struct Case { const char* name; AudioFile file; bool used; };
    const Case cases[] = {
        { "source",              clip->getPlayedAudioFile(),      true },
        { "playback proxy",      clip->getPlaybackProxyFile(),    true },
        { "an effect's output",  firstEffectOutput,               true },
        { "no clip's file",      unused,                          false },
        { "the null file",       AudioFile (testEngine.engine),   false },
    };

    for (auto& c : cases)
        EXPECT_EQ (edit->areAnyClipsUsingFile (c.file), c.used) << c.name;
}

TEST_F (EditClipFilesTests, DestroyingAnEditStopsItsClipsProxyRendersAndDeletesTheirFiles)
{
    ASSERT_NE (track, nullptr);
    auto* clip = addPitchedClip (writeSource ("source.wav"));
    ASSERT_NE (clip, nullptr);

    const auto proxy = clip->getPlaybackProxyFile();
    auto job = std::make_unique<EndlessProxyJob> (proxy);
    auto& started = job->started;
    generator().beginJob (std::move (job));
    ASSERT_TRUE (started.wait (10000));
    ASSERT_TRUE (generator().hasJobFor (proxy));

    edit.reset();

    EXPECT_FALSE (generator().hasJobFor (proxy));
    EXPECT_FALSE (proxy.getFile().exists());
}

TEST_F (EditClipFilesTests, ACopyThatAnotherClipStillPlaysIsKeptWhenOneClipMovesOn)
{
    ASSERT_NE (track, nullptr);

    // FLAC is slow to read, so both clips play one shared WAV copy of it.
    const auto flacFile = testEngine.folder.getChildFile ("shared.flac");

    {
        juce::AudioBuffer<float> signal (2, 4410);
        signal.clear();
        auto stream = std::make_unique<juce::FileOutputStream> (flacFile);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (stream.get(), 44100.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    }

    WaveAudioClip* clips[2] = {};

    for (int i = 0; i < 2; ++i)
    {
        clips[i] = insertWaveClipForFile (*track, "Clip", flacFile,
                                          { { TimePosition::fromUnits (i), TimePosition::fromUnits (i + 0.1) }, {} },
                                          DeleteExistingClips::no);
        ASSERT_NE (clips[i], nullptr);
        clips[i]->changed();
    }

    const auto shared = clips[0]->getPlaybackProxyFile();
    ASSERT_EQ (clips[1]->getPlaybackProxyFile(), shared);
    ASSERT_TRUE (shared.getFile().getFileName().startsWith ("proxy_"));
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return ! clips[0]->isProxyCheckPending()
                                                                         && ! clips[1]->isProxyCheckPending()
                                                                         && ! generator().hasJobFor (shared)
                                                                         && shared.getFile().existsAsFile(); }, 30000));

    clips[1]->state.setProperty (IDs::source, writeSource ("other.wav").getFullPathName(), nullptr);
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return ! clips[1]->isProxyCheckPending(); }));

    EXPECT_TRUE (shared.getFile().existsAsFile());
    EXPECT_TRUE (edit->areAnyClipsUsingFile (shared));
}

TEST_F (EditClipFilesTests, OpeningAnEditPurgesWhatItNoLongerNeedsAndKeepsWhatItPlays)
{
    const ProjectItemID id (0x5e, 0x6f);
    const auto folder = testEngine.engine.getTemporaryFileManager().getTempDirectory()
                          .getChildFile ("edit_" + id.toStringSuitableForFilename());
    ASSERT_TRUE (folder.createDirectory());

    // Track 11 is frozen on its own, track 12 is not.
    juce::ValueTree state (IDs::EDIT);
    state.appendChild (juce::ValueTree (IDs::TRACK, { { IDs::id, 11 }, { IDs::frozenIndividually, true } }), nullptr);
    state.appendChild (juce::ValueTree (IDs::TRACK, { { IDs::id, 12 } }), nullptr);

    const auto frozenTracksFile = folder.getChildFile ("trackFreeze_0_11.freeze");
    const auto unfrozenTracksFile = folder.getChildFile ("trackFreeze_0_12.freeze");
    const auto orphan = folder.getChildFile ("clip_0_999999_1.wav");

    for (const auto& f : { frozenTracksFile, unfrozenTracksFile, orphan })
        ASSERT_TRUE (f.replaceWithText ("x"));

    quellmark::testing::TestEngine::EditSpec spec;
    spec.state = state;
    spec.projectItemID = id;
    spec.pathResolver = quellmark::testing::TestEngine::resolveAbsolutePathsOnly;
    spec.waitUntilLoaded = false;   // the purge is done once the edit is built
    edit = testEngine.createEditWith (spec);

    EXPECT_TRUE (frozenTracksFile.existsAsFile());
    EXPECT_FALSE (unfrozenTracksFile.exists());
    EXPECT_FALSE (orphan.exists());

    auto* frozen = dynamic_cast<AudioTrack*> (findTrackForID (*edit, EditItemID::fromRawID (11)));
    ASSERT_NE (frozen, nullptr);
    EXPECT_TRUE (frozen->isFrozen (Track::FreezeType::individualFreeze));

    // A clip's effect render made in one session is still there in the next.
    auto* clip = insertWaveClipForFile (*dynamic_cast<AudioTrack*> (findTrackForID (*edit, EditItemID::fromRawID (12))),
                                        "Effects", writeSource ("source.wav"),
                                        { { TimePosition(), TimePosition::fromUnits (0.1) }, {} }, DeleteExistingClips::no);
    ASSERT_NE (clip, nullptr);
    clip->state.appendChild (juce::ValueTree (IDs::EFFECTS, {}, { juce::ValueTree (IDs::EFFECT, { { IDs::type, "invert" } }) }), nullptr);

    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&]
    {
        return clip->getRenderJob() == nullptr && ! clip->isProxyCheckPending()
                 && clip->getCurrentSourceFile().getFileName().startsWith ("render_")
                 && clip->getCurrentSourceFile().existsAsFile();
    }, 30000));

    const auto render = clip->getCurrentSourceFile();
    spec.state = edit->state.createCopy();
    edit.reset();

    edit = testEngine.createEditWith (spec);
    EXPECT_TRUE (render.existsAsFile());
}

TEST_F (EditClipFilesTests, APurgeKeepsWhatAnotherEditUsingTheSameFolderPlays)
{
    ASSERT_NE (track, nullptr);
    const auto folder = edit->getTempDirectory (true);
    const auto played = folder.getChildFile ("render_5.wav");
    const auto unused = folder.getChildFile ("render_6.wav");

    for (auto& f : { played, unused })
        ASSERT_TRUE (quellmark::testing::writeWavFile (f, quellmark::testing::signals::pattern (2, 441), 44100.0, 16));

    ASSERT_NE (insertWaveClipForFile (*track, "Render", played, { { TimePosition(), TimePosition::fromUnits (0.01) }, {} },
                                      DeleteExistingClips::no), nullptr);

    // A preview edit of a clip works in the folder of the clip's edit.
    auto preview = testEngine.createEdit();
    preview->setTempDirectory (folder);
    TemporaryFileManager::purgeOrphanFreezeAndProxyFiles (*preview);

    EXPECT_TRUE (played.existsAsFile());
    EXPECT_FALSE (unused.exists());
}

TEST_F (EditClipFilesTests, ASourceFileUpdateMakesClipsResolveTheirSourcesAgain)
{
    const auto source = writeSource ("source.wav");
    auto* clip = insertWaveClipForFile (*track, "Clip", source,
                                        { { TimePosition(), TimePosition::fromUnits (0.1) }, {} },
                                        DeleteExistingClips::no);
    ASSERT_NE (clip, nullptr);
    ASSERT_EQ (clip->getCurrentSourceFile(), source);

    // As if the file its source names had been replaced under it.
    clip->setCurrentSourceFile (writeSource ("stale.wav"));
    edit->sendSourceFileUpdate();

    EXPECT_EQ (clip->getCurrentSourceFile(), source);
}
