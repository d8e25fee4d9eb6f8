#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/clips/WaveCompManager.h"
#include "tests/common/TestEngine.h"
#include "tests/engine/model/clips/WaveTakeTestEdit.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::TestEdit;
using quellmark::testing::WaveTakeTestEdit;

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
    TestEdit fixture;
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
        TestEdit fixture;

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
    TestEdit fixture;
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

//==============================================================================
namespace
{
    /** A clip on the first track with three recorded takes, playing the first. */
    struct TakesFixture  : public WaveTakeTestEdit
    {
        TakesFixture()
        {
            for (int i = 1; i <= 3; ++i)
                items.add (addTakeItem ("Vocal_take_" + juce::String (i) + ".wav", 0.1f * (float) i));
        }

        WaveAudioClip& addClip()    { return addClipWithTakes (items); }

        juce::Array<ProjectItem::Ptr> items;
    };

    juce::StringArray takeSources (WaveAudioClip& clip)
    {
        juce::StringArray sources;

        for (auto take : clip.state.getChildWithName (IDs::TAKES))
            sources.add (take[IDs::source].toString());

        return sources;
    }
}

TEST (WaveAudioClipTakes, SwitchingTakesClampsTheIndexAndSkipsTakesWhoseItemIsGone)
{
    TakesFixture fixture;
    auto& clip = fixture.addClip();

    EXPECT_TRUE (clip.hasAnyTakes());
    EXPECT_EQ (clip.getCurrentTake(), 0);
    EXPECT_EQ (clip.getNumTakes (true), 3);
    EXPECT_EQ (clip.getNumTakes (false), 3);

    struct Case { int requested, expected; };

    for (auto c : { Case { 9, 2 }, Case { -4, 0 }, Case { 1, 1 } })
    {
        clip.setCurrentTake (c.requested);
        EXPECT_EQ (clip.getCurrentTake(), c.expected) << c.requested;
        EXPECT_EQ (clip.state[IDs::source].toString(), fixture.items[c.expected]->getID().toString()) << c.requested;
        EXPECT_EQ (clip.getCurrentSourceFile().getFullPathName(), fixture.items[c.expected]->getSourceFile().getFullPathName()) << c.requested;
    }

    // The third take's item is gone: selecting it keeps its entry and plays what was playing.
    ASSERT_TRUE (fixture.project->removeProjectItem (fixture.items[2]->getID(), false));
    clip.setCurrentTake (2);
    EXPECT_EQ (clip.getNumTakes (true), 3);
    EXPECT_EQ (clip.getCurrentTake(), 1);

    // Of two takes of one item, the later one is the current take.
    clip.addTakeWithId (fixture.items[1]->getID());
    EXPECT_EQ (clip.getCurrentTake(), 3);
}

TEST (WaveAudioClipTakes, TakesNamedByAFileOrOfAProjectThatIsNotOpenAreKept)
{
    TakesFixture fixture;
    auto& clip = fixture.addClip();
    const auto loose = WaveTakeTestEdit::writeConstant (fixture.folder.getChildFile ("loose.wav"), 0.5f, 2.0);
    clip.addTakeWithFile (loose);                                               // take 3
    clip.addTakeWithFile (fixture.folder.getChildFile ("missing.wav"));        // take 4
    clip.addTakeWithId (ProjectItemID (WaveTakeTestEdit::projectID + 1, 7));   // take 5, its project isn't open
    const auto sources = takeSources (clip);
    ASSERT_EQ (sources.size(), 6);

    // A take named by a file plays that file and is the current take.
    clip.setCurrentTake (3);
    EXPECT_EQ (clip.getCurrentTake(), 3);
    EXPECT_EQ (clip.getCurrentSourceFile(), loose);

    // Takes that can't be played now are skipped, and nothing is lost.
    for (int unplayable : { 4, 5 })
    {
        clip.setCurrentTake (unplayable);
        EXPECT_EQ (clip.getCurrentTake(), 3) << unplayable;
        EXPECT_EQ (clip.getCurrentSourceFile(), loose) << unplayable;
        EXPECT_EQ (takeSources (clip), sources) << unplayable;
    }

    clip.setCurrentTake (1);
    EXPECT_EQ (clip.getCurrentTake(), 1);
    EXPECT_EQ (clip.getCurrentSourceFile(), fixture.items[1]->getSourceFile());
    EXPECT_EQ (takeSources (clip), sources);
}

TEST (WaveAudioClipTakes, DescriptionsNameTheItemsTheCompsAndTheDeletedTakes)
{
    TakesFixture fixture;
    auto& clip = fixture.addClip();
    fixture.project->removeProjectItem (fixture.items[1]->getID(), false);

    const ProjectItemID compID (WaveTakeTestEdit::projectID, 0x123456);
    clip.state.getChildWithName (IDs::TAKES)
        .appendChild (juce::ValueTree (IDs::TAKE, { { IDs::source, compID.toString() }, { IDs::isComp, true } }), nullptr);

    // Before the comp manager exists a comp is described like any take.
    EXPECT_EQ (clip.getTakeDescriptions(), (juce::StringArray { "1. Vocal_take_1", "2. <Deleted>", "3. Vocal_take_3", "4. <Deleted>" }));

    clip.getCompManager();
    EXPECT_EQ (clip.getTakeDescriptions(), (juce::StringArray { "1. Vocal_take_1", "2. <Deleted>", "3. Vocal_take_3", "4. Comp #1" }));
    EXPECT_EQ (clip.getNumTakes (false), 3);
    EXPECT_EQ (clip.getNumTakes (true), 4);

    clip.setCurrentTake (3);
    EXPECT_TRUE (clip.isCurrentTakeComp());
}

TEST (WaveAudioClipTakes, DeletingUnusedTakesKeepsWhatIsPlayedAnywhereAndDeletesFilesOnlyWhenAsked)
{
    for (bool deleteFiles : { false, true })
    {
        TakesFixture fixture;
        auto& clip = fixture.addClip();

        // Another clip plays the third take.
        insertWaveClip (*fixture.getAudioTracks().getFirst(), "Other", fixture.items[2]->getID(),
                        { { TimePosition::fromUnits (4.0), TimePosition::fromUnits (6.0) }, {} }, DeleteExistingClips::no);

        clip.deleteAllUnusedTakes (deleteFiles);

        EXPECT_FALSE (clip.hasAnyTakes()) << deleteFiles;
        EXPECT_FALSE (clip.state.getChildWithName (IDs::TAKES).isValid()) << deleteFiles;
        EXPECT_EQ (clip.state[IDs::source].toString(), fixture.items[0]->getID().toString()) << deleteFiles;
        EXPECT_EQ (clip.getCurrentSourceFile(), fixture.items[0]->getSourceFile()) << deleteFiles;

        EXPECT_TRUE (fixture.items[0]->getSourceFile().existsAsFile()) << deleteFiles;
        EXPECT_TRUE (fixture.items[2]->getSourceFile().existsAsFile()) << deleteFiles;
        EXPECT_EQ (fixture.items[1]->getSourceFile().existsAsFile(), ! deleteFiles) << deleteFiles;
        EXPECT_EQ (fixture.project->getProjectItemForID (fixture.items[1]->getID()) != nullptr, ! deleteFiles) << deleteFiles;
        EXPECT_TRUE (fixture.ui.alerts.isEmpty()) << deleteFiles;
    }
}

TEST (WaveAudioClipTakes, AFileThatCantBeDeletedKeepsItsItemAndWarnsOnce)
{
    TakesFixture fixture;
    auto& clip = fixture.addClip();

    // A folder with something in it can't be deleted as a file.
    for (int i : { 1, 2 })
    {
        auto blocked = fixture.folder.getChildFile ("blocked" + juce::String (i));
        blocked.getChildFile ("inside").create();
        fixture.items[i]->setSourceFile (blocked);
    }

    clip.deleteAllUnusedTakes (true);

    EXPECT_EQ (fixture.ui.alerts, (juce::StringArray { "Delete Unused Takes: Some of the wave files couldn't be deleted" }));
    EXPECT_NE (fixture.project->getProjectItemForID (fixture.items[1]->getID()), nullptr);
    EXPECT_NE (fixture.project->getProjectItemForID (fixture.items[2]->getID()), nullptr);
    EXPECT_FALSE (clip.hasAnyTakes());
}

TEST (WaveAudioClipTakes, TheConfirmationKeepsTheFilesUnlessTheBoxIsTicked)
{
    struct Case { bool confirm; bool expectTakes; };

    for (auto c : { Case { false, true }, Case { true, false } })
    {
        TakesFixture fixture;
        auto& clip = fixture.addClip();
        fixture.ui.okAnswer = c.confirm;

        clip.deleteAllUnusedTakesConfirmingWithUser();

        ASSERT_EQ (fixture.ui.questions.size(), 1);
        EXPECT_EQ (fixture.ui.questions[0].title, "Delete Unused Takes");
        EXPECT_EQ (fixture.ui.questions[0].toggleText, "Delete Source Files?");
        EXPECT_EQ (clip.hasAnyTakes(), c.expectTakes) << c.confirm;

        for (auto& item : fixture.items)
            EXPECT_TRUE (item->getSourceFile().existsAsFile()) << c.confirm;
    }
}

TEST (WaveAudioClipTakes, UnpackingPutsEachRecordedTakeOnANewTrackBelow)
{
    TakesFixture fixture;
    auto& clip = fixture.addClip();
    clip.setPosition ({ { TimePosition::fromUnits (1.0), TimePosition::fromUnits (2.5) }, TimeDuration::fromUnits (0.5) });
    clip.getCompManager().addNewComp();
    clip.setShowingTakes (true);

    const int numTracksBefore = fixture.getAudioTracks().size();
    const auto unpacked = clip.unpackTakes (true);
    const auto tracks = fixture.getAudioTracks();

    ASSERT_EQ (unpacked.size(), 3);
    ASSERT_EQ (tracks.size(), numTracksBefore + 3);
    EXPECT_EQ (clip.getTrack(), tracks[0]);
    EXPECT_TRUE (clip.isShowingTakes());
    EXPECT_EQ (clip.getNumTakes (true), 4);

    for (int i = 0; i < 3; ++i)
    {
        auto* take = dynamic_cast<WaveAudioClip*> (unpacked[i].get());
        ASSERT_NE (take, nullptr);
        EXPECT_EQ (take->getTrack(), tracks[i + 1]);
        EXPECT_EQ (take->getName(), juce::String (i + 1) + ". Vocal_take_" + juce::String (i + 1));
        EXPECT_EQ (take->state[IDs::source].toString(), fixture.items[i]->getID().toString());
        EXPECT_EQ (take->getPosition().time, clip.getPosition().time);
        EXPECT_EQ (take->getPosition().getOffset(), clip.getPosition().getOffset());
    }
}

TEST (WaveAudioClipTakes, CopyingTakesAndReplacingATakesItem)
{
    TakesFixture fixture;
    auto& clip = fixture.addClip();
    auto& other = fixture.addClipWithTakes ({ fixture.items[2] });

    other.copyPropertiesFrom (clip);
    EXPECT_EQ (takeSources (other), takeSources (clip));

    // The first take's item is replaced and the content shifts with it.
    const auto replacement = fixture.addTakeItem ("Vocal_take_1_archived.wav", 0.5f);
    clip.setOffset (TimeDuration::fromUnits (1.0));
    const auto items = clip.getReferencedItems();
    ASSERT_EQ (items.size(), 3);

    clip.reassignReferencedItem (items[0], replacement->getID(), 0.25);
    EXPECT_EQ (takeSources (clip)[0], replacement->getID().toString());
    EXPECT_EQ (clip.state[IDs::source].toString(), replacement->getID().toString());
    EXPECT_DOUBLE_EQ (clip.getPosition().getOffset().inUnits(), 0.75);
}

TEST (WaveAudioClipTakes, ReplacingAnItemRewritesTheTakeThatNamesItWhenATakeIsAFile)
{
    struct Case { int referenced, take; bool current; };

    // Take 0 is named by a file (no item to reference); the clip plays take 1.
    for (auto c : { Case { 0, 1, true }, Case { 1, 2, false } })
    {
        TakesFixture fixture;
        auto& clip = fixture.addClip();
        auto takes = clip.state.getChildWithName (IDs::TAKES);
        const auto loose = WaveTakeTestEdit::writeConstant (fixture.folder.getChildFile ("loose.wav"), 0.5f, 2.0);
        takes.addChild (juce::ValueTree (IDs::TAKE, { { IDs::source, loose.getFullPathName() } }), 0, nullptr);
        ASSERT_EQ (clip.getCurrentTake(), 1);
        clip.setOffset (TimeDuration::fromUnits (1.0));

        const auto items = clip.getReferencedItems();
        ASSERT_EQ (items.size(), 3);
        const auto replacement = fixture.addTakeItem ("Vocal_archived.wav", 0.5f);
        auto expected = takeSources (clip);
        expected.set (c.take, replacement->getID().toString());

        clip.reassignReferencedItem (items[c.referenced], replacement->getID(), 0.25);

        EXPECT_EQ (takeSources (clip), expected) << c.referenced;
        EXPECT_EQ (clip.state[IDs::source].toString(),
                   c.current ? replacement->getID().toString() : fixture.items[0]->getID().toString()) << c.referenced;

        // Only the first take's content start moves with its item.
        EXPECT_DOUBLE_EQ (clip.getPosition().getOffset().inUnits(), 1.0) << c.referenced;
    }
}
