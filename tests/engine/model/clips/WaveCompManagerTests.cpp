#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioFileWriter.h"
#include "engine/audio_files/AudioProxyGenerator.h"
#include "engine/model/clips/CompGeneratorJob.h"
#include "engine/model/clips/CompRenderSnapshot.h"
#include "engine/model/clips/WaveCompManager.h"
#include "engine/project/ProjectManager.h"
#include "engine/utilities/PropertyStorage.h"
#include "tests/engine/model/clips/WaveTakeTestEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::WaveTakeTestEdit;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    constexpr float firstTakeValue = 0.25f, secondTakeValue = -0.5f;

    struct Section { int take; double end; };

    /** A new comp made the current take, holding exactly these sections. */
    juce::ValueTree makeComp (WaveCompManager& manager, std::initializer_list<Section> sections)
    {
        auto comp = manager.addNewComp();
        comp.removeAllChildren (nullptr);

        for (auto s : sections)
            comp.appendChild (juce::ValueTree (IDs::COMPSECTION, { { IDs::takeIndex, s.take }, { IDs::endTime, s.end } }), nullptr);

        return comp;
    }

    /** Waits until the current comp's render file is there and nothing renders it. */
    bool waitForRender (WaveAudioClip& clip)
    {
        auto& manager = clip.getCompManager();
        auto& generator = clip.edit.engine.getAudioFileManager().getProxyGenerator();

        return runDispatchLoopUntil ([&]
        {
            const auto& f = manager.getCompRenderFile();
            return manager.getRenderedHash() != 0
                    && manager.computeCompHash (clip.getCurrentTake()) == manager.getRenderedHash()
                    && ! f.isNull() && f.getFile().existsAsFile() && ! generator.hasJobFor (f);
        });
    }

    juce::AudioBuffer<float> readWave (const juce::File& f)
    {
        auto stream = f.createInputStream();

        if (stream == nullptr)
            return {};

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    /** Limits the size of the files this process writes while it exists. */
    struct FileSizeLimit
    {
        explicit FileSizeLimit (rlim_t bytes)
        {
            getrlimit (RLIMIT_FSIZE, &previous);

            if (bytes > 0)
            {
                std::signal (SIGXFSZ, SIG_IGN);
                auto limited = previous;
                limited.rlim_cur = bytes;
                setrlimit (RLIMIT_FSIZE, &limited);
            }
        }

        ~FileSizeLimit()    { setrlimit (RLIMIT_FSIZE, &previous); }

        rlimit previous {};
    };

    struct CompFixture  : public WaveTakeTestEdit
    {
        explicit CompFixture (double takeSeconds = 2.0)
            : seconds (takeSeconds)
        {
            first = addTakeItem ("Vocal_take_1.wav", firstTakeValue, seconds);
            second = addTakeItem ("Vocal_take_2.wav", secondTakeValue, seconds);
        }

        WaveAudioClip& addClip()    { return addClipWithTakes ({ first, second }, seconds); }

        double seconds;

        ProjectItem::Ptr first, second;
    };
}

//==============================================================================
TEST (WaveCompManager, RendersTheSectionsWithCrossfadesOfTheStoredLength)
{
    constexpr double rate = WaveTakeTestEdit::sampleRate;
    const auto a = firstTakeValue, b = secondTakeValue;

    auto equalPower = [] (float out, float in, double x, double centre, double length)
    {
        const auto alpha = juce::jlimit (0.0, 1.0, (x - (centre - length / 2.0)) / length);
        return out * (float) std::cos (alpha * juce::MathConstants<double>::halfPi)
                 + in * (float) std::sin (alpha * juce::MathConstants<double>::halfPi);
    };

    struct Case
    {
        const char* name;
        int crossfadeMs;
        std::initializer_list<Section> sections;
        std::function<float (double)> expected;
    };

    const Case cases[] =
    {
        { "no crossfade: the sections butt together", 0, { { 0, 1.0 }, { 1, 2.0 } },
          [=] (double t) { return t < 1.0 ? a : b; } },
        { "50 ms crossfade centred on the boundary", 50, { { 0, 1.0 }, { 1, 2.0 } },
          [=] (double t) { return std::abs (t - 1.0) >= 0.025 ? (t < 1.0 ? a : b) : equalPower (a, b, t, 1.0, 0.05); } },
        { "the same take on both sides still crossfades", 50, { { 0, 0.5 }, { 0, 2.0 } },
          [=] (double t) { return std::abs (t - 0.5) >= 0.025 ? a : equalPower (a, a, t, 0.5, 0.05); } },
        { "sections playing nothing are silent", 20, { { -1, 2.0 } },
          [] (double) { return 0.0f; } },
    };

    for (const auto& c : cases)
    {
        CompFixture fixture;
        fixture.engine.getPropertyStorage().setSetting (SettingID::compCrossfadeMs, c.crossfadeMs);
        auto& clip = fixture.addClip();
        makeComp (clip.getCompManager(), c.sections);

        ASSERT_TRUE (waitForRender (clip)) << c.name;
        const auto file = clip.getCompManager().getCompRenderFile().getFile();
        EXPECT_EQ (clip.getCurrentSourceFile(), file) << c.name;

        const auto rendered = readWave (file);
        ASSERT_EQ (rendered.getNumSamples(), (int) (2.0 * rate)) << c.name;

        int mismatches = 0;

        for (int i = 0; i < rendered.getNumSamples(); ++i)
        {
            const double t = i / rate;
            const bool inFade = c.crossfadeMs > 0 && std::abs (t - 1.0) < 0.03;
            const float tolerance = inFade ? 0.01f : 0.001f;

            if (std::abs (rendered.getSample (0, i) - c.expected (t)) > tolerance && mismatches++ < 5)
                ADD_FAILURE() << c.name << ": sample " << i << " is " << rendered.getSample (0, i) << ", expected " << c.expected (t);
        }
    }
}

TEST (WaveCompManager, ACompIsRenderedOncePerHashAndAnObsoleteRenderIsDeleted)
{
    CompFixture fixture;
    auto& clip = fixture.addClip();
    auto& manager = clip.getCompManager();

    makeComp (manager, { { 0, 2.0 } });
    const int firstComp = clip.getCurrentTake();
    ASSERT_TRUE (waitForRender (clip));
    const auto firstFile = manager.getCompRenderFile().getFile();

    // The file is named by the clip and the comp's hash in the edit's temporary folder.
    EXPECT_EQ (firstFile.getFileName(), "comp_0_" + clip.itemID.toString() + "_"
                                          + juce::String::toHexString ((juce::int64) manager.computeCompHash (firstComp)) + ".wav");
    EXPECT_EQ (firstFile.getParentDirectory(), fixture.edit->getTempDirectory (false));
    EXPECT_EQ (manager.getCompRenderPath(), firstFile.getFullPathName());
    EXPECT_TRUE (clip.playsFile (AudioFile (fixture.engine, firstFile)));

    makeComp (manager, { { 1, 2.0 } });
    ASSERT_TRUE (waitForRender (clip));
    const auto secondFile = manager.getCompRenderFile().getFile();
    EXPECT_NE (secondFile, firstFile);
    EXPECT_FALSE (firstFile.existsAsFile());

    clip.setCurrentTake (firstComp);
    ASSERT_TRUE (waitForRender (clip));
    EXPECT_EQ (manager.getCompRenderFile().getFile(), firstFile);
    EXPECT_FLOAT_EQ (readWave (firstFile).getSample (0, 100), firstTakeValue);

    // A real take has nothing to render: the clip plays the take's own file.
    clip.setCurrentTake (1);
    EXPECT_EQ (clip.getCurrentSourceFile(), fixture.second->getSourceFile());
}

TEST (WaveCompManager, AFailedRenderReportsFailureAndLeavesNoFileBehind)
{
    struct Case
    {
        const char* name;
        bool takeFilesMissing;
        rlim_t fileSizeLimit;     // 0: none
    };

    // A file size limit makes the writes past it fail, as a full disk does.
    const Case cases[] =
    {
        { "a write fails",  false, 4096 },
        { "no take file",   true,  0 },
    };

    for (const auto& c : cases)
    {
        // Long enough for a block of the render to go past the file stream's buffer.
        CompFixture fixture (5.0);
        auto& clip = fixture.addClip();
        makeComp (clip.getCompManager(), { { 0, 1.0 }, { 1, 5.0 } });

        if (c.takeFilesMissing)
        {
            fixture.first->getSourceFile().deleteFile();
            fixture.second->getSourceFile().deleteFile();
        }

        const AudioFile output (fixture.engine, fixture.edit->getTempDirectory (true).getChildFile ("comp_test.wav"));
        CompGeneratorJob job (clip, output);
        bool ok = true;

        {
            FileSizeLimit limit (c.fileSizeLimit);
            ok = job.render();
        }

        EXPECT_FALSE (ok) << c.name;
        EXPECT_FALSE (output.getFile().existsAsFile()) << c.name;
        EXPECT_TRUE (output.getFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "temp_comp_*").isEmpty()) << c.name;
    }
}

TEST (WaveCompManager, FlatteningWaitsForTheRenderAndNeverOverwritesAnotherFile)
{
    CompFixture fixture;
    auto& clip = fixture.addClip();
    auto& manager = clip.getCompManager();

    // Another item's media already has the flattened comp's name.
    const auto taken = fixture.folder.getChildFile ("Vocal_clip_1_comp_2.wav");
    taken.replaceWithText ("another item's file");
    ASSERT_NE (fixture.project->createNewItem (taken, "wave", "other", {}, 2, false), nullptr);

    makeComp (manager, { { 0, 1.0 }, { 1, 2.0 } });
    const int comp = clip.getCurrentTake();

    // The render hasn't even started: the flatten waits for it.
    manager.flattenComp (comp, false);
    EXPECT_TRUE (manager.isFlattenPending());
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! clip.hasAnyTakes(); }));

    const auto flattened = fixture.folder.getChildFile ("Vocal_clip_1_comp_2(2).wav");
    EXPECT_TRUE (flattened.existsAsFile());
    EXPECT_EQ (taken.loadFileAsString(), "another item's file");

    auto item = fixture.project->getProjectItemForFile (flattened);
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (clip.state[IDs::source].toString(), item->getID().toString());
    EXPECT_EQ (clip.getCurrentSourceFile(), flattened);
    EXPECT_FALSE (clip.isShowingTakes());
    EXPECT_EQ (readWave (flattened).getNumSamples(), 16000);

    // The other takes' files stay when they weren't to be deleted.
    EXPECT_TRUE (fixture.first->getSourceFile().existsAsFile());
    EXPECT_TRUE (fixture.second->getSourceFile().existsAsFile());
    EXPECT_TRUE (fixture.ui.alerts.isEmpty());
}

TEST (WaveCompManager, FlatteningACompWhoseRenderFailedWarnsInsteadOfWaitingForEver)
{
    CompFixture fixture;
    auto& clip = fixture.addClip();
    auto& manager = clip.getCompManager();

    fixture.first->getSourceFile().deleteFile();
    fixture.second->getSourceFile().deleteFile();
    makeComp (manager, { { 0, 1.0 }, { 1, 2.0 } });

    manager.flattenComp (clip.getCurrentTake(), false);
    EXPECT_TRUE (manager.isFlattenPending());
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! manager.isFlattenPending(); }));

    ASSERT_EQ (fixture.ui.alerts.size(), 1);
    EXPECT_TRUE (fixture.ui.alerts[0].startsWith ("Problem flattening comp: ")) << fixture.ui.alerts[0];
    EXPECT_TRUE (clip.hasAnyTakes());
    EXPECT_TRUE (clip.isCurrentTakeComp());
}

TEST (WaveCompManager, FlatteningToAPlaceThatCantBeWrittenWarnsWithThePath)
{
    CompFixture fixture;

    // The first take's file is gone, so the comp goes to the recordings folder, which
    // here can't be made (a file is in the way).
    auto blocker = fixture.folder.getChildFile ("blocker");
    blocker.replaceWithText ("x");
    fixture.project = nullptr;
    fixture.project = new Project (fixture.engine, WaveTakeTestEdit::projectID, blocker.getChildFile ("takes.project"));

    auto gone = fixture.project->createNewItem (fixture.folder.getChildFile ("Gone_take_1.wav"), "wave", "Gone", {}, 2, false);
    auto bass = fixture.project->createNewItem (WaveTakeTestEdit::writeConstant (fixture.folder.getChildFile ("Bass_take_2.wav"), 0.25f, 2.0),
                                                "wave", "Bass", {}, 2, false);
    auto* track = fixture.getAudioTracks().getFirst();
    auto& clip = *insertWaveClip (*track, "Takes", bass->getID(), { { TimePosition(), TimePosition::fromUnits (2.0) }, {} },
                                  DeleteExistingClips::no);
    clip.addTakeWithId (gone->getID());
    clip.addTakeWithId (bass->getID());

    auto& manager = clip.getCompManager();
    makeComp (manager, { { 1, 2.0 } });
    ASSERT_TRUE (waitForRender (clip));

    manager.flattenComp (clip.getCurrentTake(), false);

    const auto expectedPath = blocker.getChildFile ("Gone_clip_1_comp_2.wav").getFullPathName();
    ASSERT_EQ (fixture.ui.alerts.size(), 1);
    EXPECT_EQ (fixture.ui.alerts[0], "Problem flattening comp: There was a problem creating the comp file at \"" + expectedPath
                                          + "\", please ensure you have write access to this directory and try again.");
    EXPECT_TRUE (clip.hasAnyTakes());
    EXPECT_TRUE (manager.getCompRenderFile().getFile().existsAsFile());
}

TEST (WaveCompManager, CompsGetItemIdsOfTheirOwnThatNoProjectItemHas)
{
    CompFixture fixture;

    // This seed's first draw is item 1, which the project has (the first take).
    constexpr juce::int64 seed = 135116917844649;
    ASSERT_EQ (juce::Random (seed).nextInt (67108863), 1);
    juce::Random random (seed);
    const auto id = WaveCompManager::createCompItemID (*fixture.edit, random);
    EXPECT_EQ (id.getProjectID(), WaveTakeTestEdit::projectID);
    EXPECT_TRUE (id.isValid());
    EXPECT_EQ (fixture.project->getProjectItemForID (id), nullptr);
    EXPECT_NE (id.getItemID(), fixture.first->getID().getItemID());

    // A stored comp without a valid id gets one when the manager takes the clip on.
    auto& clip = fixture.addClip();
    clip.state.getChildWithName (IDs::TAKES).appendChild (juce::ValueTree (IDs::TAKE, { { IDs::isComp, true } }), nullptr);
    auto& manager = clip.getCompManager();
    const auto compId = ProjectItemID::fromString (manager.getTakeListTree().getChild (2)[IDs::source].toString());
    EXPECT_TRUE (compId.isValid());
    EXPECT_EQ (compId.getProjectID(), WaveTakeTestEdit::projectID);

    // The comp's warning tells a reversed clip's user what is reversed.
    clip.state.setProperty (IDs::isReversed, true, nullptr);
    EXPECT_TRUE (manager.getCompWarningText().startsWith ("Only the rendered comp will be reversed."));
}

TEST (WaveCompManager, FlatteningRightAfterAnEditSavesTheEditedComp)
{
    CompFixture fixture;
    auto& clip = fixture.addClip();
    auto& manager = clip.getCompManager();

    auto comp = makeComp (manager, { { 0, 2.0 } });
    ASSERT_TRUE (waitForRender (clip));

    // The render of the comp as it was is still there while the edit waits to be rendered.
    comp.getChild (0).setProperty (IDs::takeIndex, 1, nullptr);
    manager.flattenComp (clip.getCurrentTake(), false);
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! clip.hasAnyTakes(); }));

    const auto flattened = readWave (clip.getCurrentSourceFile());
    ASSERT_EQ (flattened.getNumSamples(), 16000);
    EXPECT_NEAR (flattened.getSample (0, 100), secondTakeValue, 0.001f);
    EXPECT_NEAR (flattened.getSample (0, 15900), secondTakeValue, 0.001f);
    EXPECT_TRUE (fixture.ui.alerts.isEmpty());
}

TEST (WaveCompManager, FlatteningWithNowhereToPutTheCompWarns)
{
    for (const bool projectGone : { true, false })
    {
        CompFixture fixture;
        auto& clip = fixture.addClip();
        auto& manager = clip.getCompManager();
        makeComp (manager, { { 1, 2.0 } });
        ASSERT_TRUE (waitForRender (clip));

        if (projectGone)
            fixture.project = nullptr;
        else
            ASSERT_TRUE (fixture.project->removeProjectItem (fixture.first->getID(), false));

        manager.flattenComp (clip.getCurrentTake(), false);
        ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! manager.isFlattenPending(); }));

        ASSERT_EQ (fixture.ui.alerts.size(), 1) << projectGone;
        EXPECT_TRUE (fixture.ui.alerts[0].startsWith ("Problem flattening comp: ")) << fixture.ui.alerts[0];
        EXPECT_TRUE (clip.hasAnyTakes()) << projectGone;
        EXPECT_TRUE (clip.isCurrentTakeComp()) << projectGone;
    }
}

TEST (WaveCompManager, AReversedClipPlaysAReversedCopyOfItsComp)
{
    // Without proxies nothing but the comp's own render brings the reversed copy up to date.
    for (const bool proxyAllowed : { true, false })
    {
        CompFixture fixture;
        fixture.engine.getPropertyStorage().setSetting (SettingID::compCrossfadeMs, 0);
        auto& clip = fixture.addClip();
        auto& manager = clip.getCompManager();
        clip.state.setProperty (IDs::proxyAllowed, proxyAllowed, nullptr);
        clip.state.setProperty (IDs::isReversed, true, nullptr);

        // It plays the first take's reversed copy, and nothing more is checked for later.
        ASSERT_TRUE (runDispatchLoopUntil ([&]
        {
            const auto played = clip.getCurrentSourceFile();
            return played != fixture.first->getSourceFile() && readWave (played).getNumSamples() == 16000;
        })) << proxyAllowed;

        makeComp (manager, { { 0, 0.5 }, { 1, 2.0 } });
        ASSERT_TRUE (waitForRender (clip)) << proxyAllowed;
        const auto compFile = manager.getCompRenderFile().getFile();
        const auto comp = readWave (compFile);
        const int n = comp.getNumSamples();
        ASSERT_EQ (n, 16000);

        auto playsReversedComp = [&]
        {
            if (clip.getCurrentSourceFile() == compFile)
                return false;

            const auto played = readWave (clip.getCurrentSourceFile());

            if (played.getNumSamples() != n)
                return false;

            for (int i = 0; i < n; ++i)
                if (std::abs (played.getSample (0, i) - comp.getSample (0, n - 1 - i)) > 0.001f)
                    return false;

            return true;
        };

        ASSERT_TRUE (runDispatchLoopUntil (playsReversedComp)) << proxyAllowed;

        // Bringing an already rendered comp up to date ends playing its reversed copy, not
        // the comp: the rewritten comp file may have its copy made again, which on a busy
        // machine can still be going on when the comp render is over.
        manager.triggerCompRender();
        ASSERT_TRUE (manager.isCompRenderPending());
        ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! manager.isCompRenderPending(); })) << proxyAllowed;
        EXPECT_TRUE (runDispatchLoopUntil (playsReversedComp)) << proxyAllowed;
    }
}

TEST (WaveCompManager, FlatteningACompWhoseIdNowNamesOtherMediaLeavesThatMediaAlone)
{
    CompFixture fixture;
    auto& clip = fixture.addClip();
    auto& manager = clip.getCompManager();

    // The project has since handed the comp's id to another file.
    const auto otherFile = WaveTakeTestEdit::writeConstant (fixture.folder.getChildFile ("Other.wav"), 0.75f, 1.0);
    const auto other = fixture.project->createNewItem (otherFile, ProjectItem::waveItemType, "Other", {}, 2, false);
    auto comp = makeComp (manager, { { 1, 2.0 } });
    comp.setProperty (IDs::source, other->getID().toString(), nullptr);
    clip.setCurrentTake (2);
    ASSERT_TRUE (clip.isCurrentTakeComp());
    ASSERT_TRUE (waitForRender (clip));

    manager.flattenComp (clip.getCurrentTake(), false);
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! clip.hasAnyTakes(); }));

    EXPECT_EQ (other->getSourceFile().getFullPathName(), otherFile.getFullPathName());
    EXPECT_NEAR (readWave (otherFile).getSample (0, 100), 0.75f, 0.001f);
    EXPECT_NE (clip.state[IDs::source].toString(), other->getID().toString());
    EXPECT_NEAR (readWave (clip.getCurrentSourceFile()).getSample (0, 100), secondTakeValue, 0.001f);
    EXPECT_TRUE (fixture.ui.alerts.isEmpty());
}
