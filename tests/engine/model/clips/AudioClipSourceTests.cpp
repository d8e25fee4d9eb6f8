#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/plugins/ARA/MelodyneFileReader.h"
#include "engine/plugins/PluginList.h"
#include "engine/plugins/PluginManager.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/AudioTestHelpers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;
using quellmark::testing::readAudioFile;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    struct LogCatcher  : public juce::Logger
    {
        LogCatcher()            { juce::Logger::setCurrentLogger (this); }
        ~LogCatcher() override  { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& m) override    { lines.add (m); }
        juce::StringArray lines;
    };

    /** A plugin that refuses to go on clips. */
    struct TrackOnlyPlugin  : public Plugin
    {
        explicit TrackOnlyPlugin (Edit& e)  : Plugin ({ e, juce::ValueTree (IDs::PLUGIN) }) {}
        ~TrackOnlyPlugin() override             { notifyListenersOfDeletion(); }

        juce::String getPluginType() override   { return "trackOnly"; }
        juce::String getName() const override   { return "trackOnly"; }
        bool canBeAddedToClip() override        { return false; }
        void initialise (const PluginInitialisationInfo&) override  {}
        void deinitialise() override                                {}
        void applyToBuffer (const PluginRenderContext&) override    {}
    };

    struct AudioClipSourceTest  : public ::testing::Test,
                                  public quellmark::testing::TestEdit
    {
        AudioClipSourceTest() : TestEdit ("clip-sources") {}

        WaveAudioClip* addClip (const juce::String& source, double length = 4.0, double offset = 0.0)
        {
            juce::ValueTree v (IDs::AUDIOCLIP);
            v.setProperty (IDs::source, source, nullptr);
            return dynamic_cast<WaveAudioClip*> (insertClipWithState (*owner, v, "Audio", TrackItem::Type::wave,
                                                                      { { TimePosition(), TimePosition::fromUnits (length) },
                                                                        TimeDuration::fromUnits (offset) },
                                                                      DeleteExistingClips::no));
        }

        static juce::AudioBuffer<float> makeSignal (int numFrames)
        {
            return quellmark::testing::signals::pattern (2, numFrames);
        }

        juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& signal,
                             const juce::StringPairArray& metadata = {})
        {
            auto f = folder.getChildFile (name);
            EXPECT_TRUE (quellmark::testing::writeWavFile (f, signal, 44100.0, 24, metadata));
            return f;
        }

        juce::Array<juce::File> filesIn (const juce::File& dir) const
        {
            return dir.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
        }
    };
}

//==============================================================================
TEST_F (AudioClipSourceTest, AReversedClipRendersItsSourceBackwardsAndPlaysTheCopy)
{
    const auto signal = makeSignal (30000);
    const auto source = writeWav ("source.wav", signal);
    auto* clip = addClip (source.getFullPathName());
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->getCurrentSourceFile(), source);
    EXPECT_FALSE (clip->wantsRenderedSource());

    clip->state.setProperty (IDs::isReversed, true, &edit->getUndoManager());
    EXPECT_TRUE (clip->wantsRenderedSource());

    const auto played = clip->getCurrentSourceFile();
    EXPECT_EQ (played.getParentDirectory(), edit->getTempDirectory (false));
    EXPECT_EQ (played.getFileName(), "render_" + juce::String::toHexString (clip->getContentHash()) + ".wav");

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return clip->getRenderJob() == nullptr && played.existsAsFile(); }));
    EXPECT_FALSE (clip->hasRenderFailed());
    EXPECT_EQ (clip->getPlayedAudioFile().getFile(), played);
    EXPECT_TRUE (clip->playsFile (AudioFile (engine, played)));

    const auto reversed = readAudioFile (played);
    ASSERT_EQ (reversed.getNumChannels(), 2);
    ASSERT_EQ (reversed.getNumSamples(), signal.getNumSamples());
    const int n = signal.getNumSamples();

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (reversed.getSample (ch, i), signal.getSample (ch, n - 1 - i), 1.0e-4) << ch << ", " << i;

    // Back to forwards: the clip plays its own source again.
    clip->state.setProperty (IDs::isReversed, false, &edit->getUndoManager());
    EXPECT_EQ (clip->getCurrentSourceFile(), source);
}

TEST_F (AudioClipSourceTest, AWarpedClipPlaysItsOwnRenderAndMelodyneRendersNothing)
{
    const auto source = writeWav ("source.wav", makeSignal (44100));
    auto* clip = addClip (source.getFullPathName());
    ASSERT_NE (clip, nullptr);
    const auto plainHash = clip->getContentHash();

    clip->state.setProperty (IDs::warpTime, true, &edit->getUndoManager());
    EXPECT_TRUE (clip->wantsRenderedSource());
    EXPECT_NE (clip->getContentHash(), plainHash);

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! clip->isProxyCheckPending() && clip->getRenderJob() == nullptr; }));
    EXPECT_FALSE (clip->hasRenderFailed());
    const auto played = clip->getCurrentSourceFile();
    EXPECT_EQ (played.getFileName(), "render_" + juce::String::toHexString (clip->getContentHash()) + ".wav");
    EXPECT_GT (readAudioFile (played).getNumSamples(), 0);

    // Melodyne does its own warping and reversing.
    clip->setStretchMode (TimeStretcher::melodyne);
    clip->state.setProperty (IDs::isReversed, true, nullptr);
    EXPECT_FALSE (clip->wantsRenderedSource());
}

TEST_F (AudioClipSourceTest, AFailedRenderLeavesNoFileAndIsNotRetriedOnItsOwn)
{
    const auto source = writeWav ("source.wav", makeSignal (1000));
    auto* clip = addClip (source.getFullPathName());
    ASSERT_NE (clip, nullptr);

    clip->state.setProperty (IDs::isReversed, true, &edit->getUndoManager());
    ASSERT_NE (clip->getRenderJob(), nullptr);

    // Gone before the job has started: the render can't read it.
    source.replaceWithText ("no longer audio");

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return clip->hasRenderFailed(); }));
    EXPECT_EQ (clip->getRenderJob(), nullptr);
    EXPECT_FALSE (clip->getCurrentSourceFile().exists());

    const auto tempFolder = edit->getTempDirectory (false);
    EXPECT_TRUE (filesIn (tempFolder).isEmpty()) << filesIn (tempFolder)[0].getFullPathName();

    // Changes of the clip don't start the failed render again.
    clip->changed();
    runDispatchLoopUntil ([&] { return ! clip->isProxyCheckPending(); }, 3000);
    EXPECT_EQ (clip->getRenderJob(), nullptr);
    EXPECT_TRUE (clip->hasRenderFailed());
}

//==============================================================================
TEST_F (AudioClipSourceTest, ClipPluginsAreLimitedToFiveAndToKindsThatFitOnClips)
{
    auto* clip = addClip ({});
    ASSERT_NE (clip, nullptr);
    auto* list = clip->getPluginList();
    ASSERT_NE (list, nullptr);

    auto makeVolume = [&] { return Plugin::Ptr (new VolumeAndPanPlugin ({ *edit, VolumeAndPanPlugin::create(), true })); };

    EXPECT_EQ (clip->checkClipPluginInsert (nullptr), "");
    EXPECT_TRUE (clip->insertClipPlugin (nullptr, nullptr));
    EXPECT_EQ (list->size(), 0);

    Plugin::Ptr trackOnly (new TrackOnlyPlugin (*edit));
    EXPECT_EQ (clip->checkClipPluginInsert (trackOnly), "Can't add this kind of plugin to a clip!");
    EXPECT_FALSE (clip->insertClipPlugin (trackOnly, nullptr));
    EXPECT_EQ (list->size(), 0);

    for (int i = 0; i < 5; ++i)
    {
        auto p = makeVolume();
        EXPECT_EQ (clip->checkClipPluginInsert (p), "") << i;
        EXPECT_TRUE (clip->insertClipPlugin (p, nullptr)) << i;
    }

    EXPECT_EQ (list->size(), 5);
    EXPECT_EQ (clip->state.getChildWithName (IDs::PLUGIN).isValid(), true);

    auto sixth = makeVolume();
    EXPECT_EQ (clip->checkClipPluginInsert (sixth), "Can't add any more plugins to this clip!");
    EXPECT_FALSE (clip->insertClipPlugin (sixth, nullptr));
    EXPECT_EQ (list->size(), 5);
    EXPECT_EQ (clip->getAllPlugins().size(), 5);
}

TEST_F (AudioClipSourceTest, ClipEffectsAreAddedAndRemovedOnlyWhenTheUserAgrees)
{
    auto* clip = addClip ({});
    ASSERT_NE (clip, nullptr);

    clip->setClipEffectsEnabled (false, true);
    EXPECT_TRUE (ui.questions.isEmpty()) << "nothing to remove, nothing to ask";

    clip->setClipEffectsEnabled (true, true);
    EXPECT_TRUE (clip->state.getChildWithName (IDs::EFFECTS).isValid());
    EXPECT_TRUE (clip->areEffectsVisible());

    ui.okAnswer = false;
    clip->setClipEffectsEnabled (false, true);
    EXPECT_EQ (ui.getQuestionTexts(), juce::StringArray ("Remove Clip Effects: Are you sure you want to remove all clip effects?"));
    EXPECT_TRUE (clip->state.getChildWithName (IDs::EFFECTS).isValid());

    ui.okAnswer = true;
    edit->getUndoManager().beginNewTransaction();
    clip->setClipEffectsEnabled (false, true);
    EXPECT_FALSE (clip->state.getChildWithName (IDs::EFFECTS).isValid());
    EXPECT_FALSE (clip->state.hasProperty (IDs::effectsVisible));

    edit->getUndoManager().undo();
    EXPECT_TRUE (clip->state.getChildWithName (IDs::EFFECTS).isValid());
}

//==============================================================================
TEST_F (AudioClipSourceTest, ReportsThePartsOfProjectItemsItUsesAndTakesANewOne)
{
    const ProjectItemID item (0x1a, 0x2b);

    struct Case { double loopStart, loopLength, speed, offset, length, first, used; const char* what; };

    const Case cases[] =
    {
        { 2.0, 3.0, 2.0, 0.0, 4.0, 4.0, 6.0, "looping from 2 s for 3 s at speed 2" },
        { 0.0, 0.0, 1.0, 1.0, 4.0, 1.0, 4.0, "not looping, offset 1 s" },
        { 0.0, 0.0, 0.5, 2.0, 3.0, 1.0, 1.5, "not looping at half speed" },
    };

    for (auto& c : cases)
    {
        auto* clip = addClip (item.toString(), c.length, c.offset);
        ASSERT_NE (clip, nullptr) << c.what;
        clip->state.setProperty (IDs::speed, c.speed, nullptr);
        clip->state.setProperty (IDs::loopStart, c.loopStart, nullptr);
        clip->state.setProperty (IDs::loopLength, c.loopLength, nullptr);

        const auto items = clip->getReferencedItems();
        ASSERT_EQ (items.size(), 1) << c.what;
        EXPECT_EQ (items[0].itemID, item) << c.what;
        EXPECT_DOUBLE_EQ (items[0].firstUseTime, c.first) << c.what;
        EXPECT_DOUBLE_EQ (items[0].usedLength, c.used) << c.what;

        clip->removeFromParent();
    }

    // Takes are each reported; a source named by a path is no project item.
    auto* withTakes = addClip (item.toString());
    juce::ValueTree takes (IDs::TAKES);
    takes.appendChild (juce::ValueTree (IDs::TAKE, { { IDs::source, ProjectItemID (0x1a, 1).toString() } }), nullptr);
    takes.appendChild (juce::ValueTree (IDs::TAKE), nullptr);
    takes.appendChild (juce::ValueTree (IDs::TAKE, { { IDs::source, ProjectItemID (0x1a, 2).toString() } }), nullptr);
    withTakes->state.appendChild (takes, nullptr);
    const auto takeItems = withTakes->getReferencedItems();
    ASSERT_EQ (takeItems.size(), 2);
    EXPECT_EQ (takeItems[0].itemID, ProjectItemID (0x1a, 1));
    EXPECT_EQ (takeItems[1].itemID, ProjectItemID (0x1a, 2));
    withTakes->removeFromParent();

    EXPECT_TRUE (addClip (folder.getChildFile ("a.wav").getFullPathName())->getReferencedItems().isEmpty());

    // Reassigning: only the exact reference is replaced, and the offset follows the new start.
    auto* clip = addClip (item.toString(), 4.0, 3.0);
    clip->state.setProperty (IDs::speed, 2.0, nullptr);
    const auto ref = clip->getReferencedItems()[0];
    const ProjectItemID newItem (0x1a, 0x99);

    auto wrong = ref;
    wrong.usedLength += 1.0;
    clip->reassignReferencedItem (wrong, newItem, 2.0);
    EXPECT_EQ (clip->state[IDs::source].toString(), item.toString());

    clip->reassignReferencedItem (ref, newItem, 2.0);
    EXPECT_EQ (clip->state[IDs::source].toString(), newItem.toString());
    EXPECT_DOUBLE_EQ (clip->getPosition().getOffset().inUnits(), 2.0);
}

TEST_F (AudioClipSourceTest, MovesToTheTimeRecordedInTheFile)
{
    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::bwavTimeReference, "4410000");
    const auto recorded = writeWav ("recorded.wav", makeSignal (44100 * 3), metadata);
    const auto plain = writeWav ("plain.wav", makeSignal (100));

    auto* clip = addClip (recorded.getFullPathName(), 2.0, 1.0);
    ASSERT_TRUE (clip->hasRecordedTimeReference());
    clip->moveToRecordedTime();
    EXPECT_DOUBLE_EQ (clip->getPosition().getStart().inUnits(), 101.0);
    EXPECT_DOUBLE_EQ (clip->getPosition().getLength().inUnits(), 2.0);
    EXPECT_DOUBLE_EQ (clip->getPosition().getOffset().inUnits(), 1.0);

    auto* other = addClip (plain.getFullPathName(), 2.0, 1.0);
    EXPECT_FALSE (other->hasRecordedTimeReference());
    other->moveToRecordedTime();
    EXPECT_DOUBLE_EQ (other->getPosition().getStart().inUnits(), 0.0);
}

//==============================================================================
TEST_F (AudioClipSourceTest, MelodyneSetUpFailsCleanlyAndSaysWhy)
{
    LogCatcher log;
    auto* clip = addClip ({});
    ASSERT_NE (clip, nullptr);

    // Not left to Melodyne: nothing is set up and nobody is told.
    EXPECT_FALSE (clip->setUpMelodyneReader (false));
    EXPECT_EQ (clip->getMelodyneFileReader(), nullptr);
    EXPECT_TRUE (log.lines.isEmpty());
    EXPECT_TRUE (ui.warningMessages.isEmpty() && ui.alerts.isEmpty());

    clip->setStretchMode (TimeStretcher::melodyne);

    EXPECT_FALSE (clip->setUpMelodyneReader (true));
    ASSERT_NE (clip->getMelodyneFileReader(), nullptr);
    EXPECT_EQ (clip->getMelodyneFileReader()->getPlayer(), nullptr);
    EXPECT_EQ (log.lines, juce::StringArray ("Created ARA reader!"));
    EXPECT_TRUE (ui.warningMessages.isEmpty() && ui.alerts.isEmpty());

    EXPECT_FALSE (clip->setUpMelodyneReader (false));
    EXPECT_EQ (log.lines, juce::StringArray ({ "Created ARA reader!",
                                               "*** ERROR: Failed setting up ARA for audio clip!",
                                               "*** ERROR: No ARA-compatible plugins were found!" }));
    EXPECT_EQ (ui.warningMessages, juce::StringArray ("This audio clip is setup with Melodyne's time-stretching, but there aren't any "
                                                "ARA-compatible plugins available!\n\nIf you know you have ARA-compatible plugins "
                                                "installed, they must be scanned and part of the list of known plugins!"));

    // Nothing was analysed, so no MIDI clip replaces this one.
    ui.warningMessages.clear();
    clip->openMelodyneEditor();
    clip->makeMidiClipFromMelodyne();
    EXPECT_EQ (ui.warningMessages, juce::StringArray ("No MIDI notes were found by the plugin!"));
    EXPECT_EQ (owner->state.getNumChildren(), 1);
    EXPECT_EQ (owner->state.getChild (0), clip->state);
}

TEST_F (AudioClipSourceTest, OnlyMelodyneFromVersionFourCountsAsARACompatible)
{
    auto& pm = engine.getPluginManager();
    EXPECT_TRUE (pm.getARACompatiblePlugins().isEmpty());

    struct Case { const char* name; const char* version; bool compatible; };

    const Case cases[] =
    {
        { "Melodyne",          "5.3.1", true },
        { "Celemony Melodyne", "4.0",   true },
        { "Melodyne",          "3.2.2", false },
        { "melodyne",          "5.0",   false },
        { "Other Editor",      "9.0",   false },
    };

    for (auto& c : cases)
    {
        juce::PluginDescription d;
        d.name = c.name;
        d.version = c.version;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = juce::String (c.name) + c.version;
        d.uniqueId = d.deprecatedUid = d.fileOrIdentifier.hashCode();
        pm.knownPluginList.addType (d);
        EXPECT_EQ (PluginManager::isARACompatible (d), c.compatible) << c.name << " " << c.version;
    }

    juce::StringArray found;

    for (auto& d : pm.getARACompatiblePlugins())
        found.add (d.name + " " + d.version);

    found.sort (false);
    EXPECT_EQ (found, juce::StringArray ({ "Celemony Melodyne 4.0", "Melodyne 5.3.1" }));
}
