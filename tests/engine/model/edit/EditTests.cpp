#include "engine/model/edit/Edit.h"

#include "engine/model/edit/ActiveEditList.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/MasterTrack.h"
#include "engine/model/tracks/TempoTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/model/tracks/TrackList.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/playback/TransportControl.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/AutomationIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    juce::StringArray childTypes (const juce::ValueTree& v)
    {
        juce::StringArray types;

        for (const auto& child : v)
            types.add (child.getType().toString());

        return types;
    }

    void collectIDs (const juce::ValueTree& v, juce::Array<juce::int64>& ids)
    {
        if (v.hasProperty (IDs::id))
            ids.add ((juce::int64) v[IDs::id]);

        for (const auto& child : v)
            collectIDs (child, ids);
    }

    struct DeletionRecorder  : public SelectableListener
    {
        void watch (Selectable& s, const juce::String& name)
        {
            names[&s] = name;
            s.addSelectableListener (this);
        }

        void selectableObjectChanged (Selectable*) override {}

        void selectableObjectAboutToBeDeleted (Selectable* s) override
        {
            events.add (names[s]);

            if (onDeleted)
                onDeleted (names[s]);
        }

        std::map<Selectable*, juce::String> names;
        juce::StringArray events;
        std::function<void (const juce::String&)> onDeleted;
    };

    struct EditTests  : public ::testing::Test
    {
        quellmark::testing::TestEngine testEngine;
    };
}

//==============================================================================
TEST_F (EditTests, AnEmptyStateGainsEveryChildFixedTrackAndTheMasterVolume)
{
    juce::ValueTree state (IDs::EDIT);
    auto edit = testEngine.createEdit (state);

    EXPECT_EQ (edit->state, state);
    EXPECT_FALSE (edit->isStillLoading());
    EXPECT_FALSE (edit->getUndoManager().canUndo());
    EXPECT_TRUE (state.hasProperty (IDs::creationTime));
    EXPECT_FALSE (state.hasProperty (IDs::lastSignificantChange));

    EXPECT_EQ (childTypes (state).joinIntoString (" "),
               "TRANSPORT MACROPARAMETERS PITCHSEQUENCE TEMPOSEQUENCE VIDEO AUTOMAPXML CLICKTRACK "
               "ID3VORBISMETADATA MASTERVOLUME RACKS MASTERPLUGINS AUXBUSNAMES INPUTDEVICES TRACKCOMPS "
               "ARRANGERTRACK CHORDTRACK MARKERTRACK TEMPOTRACK MASTERTRACK TRACK "
               "ARADOCUMENT CONTROLLERMAPPINGS");

    auto metadata = state.getChildWithName (IDs::ID3VORBISMETADATA);
    EXPECT_EQ ((int) metadata[IDs::trackNumber], 1);
    EXPECT_EQ ((int) metadata[IDs::date], juce::Time::getCurrentTime().getYear());
    EXPECT_NEAR ((double) state.getChildWithName (IDs::CLICKTRACK)[IDs::level], 0.6, 1.0e-6);

    auto masterVolume = edit->getMasterVolumePlugin();
    ASSERT_NE (masterVolume, nullptr);
    EXPECT_TRUE (masterVolume->isMasterVolume);
    EXPECT_EQ (masterVolume->state.getParent(), state.getChildWithName (IDs::MASTERVOLUME));
    EXPECT_NEAR (masterVolume->volParam->getCurrentValue(), std::exp (-0.45), 1.0e-6);

    for (auto [type, name] : { std::pair { "ARRANGERTRACK", "Arranger" }, { "TEMPOTRACK", "Global" },
                               { "MARKERTRACK", "Marker" }, { "CHORDTRACK", "Chord" }, { "MASTERTRACK", "Master" } })
        EXPECT_EQ (state.getChildWithName (type)[IDs::name].toString(), name) << type;

    EXPECT_NE (edit->getMasterTrack(), nullptr);
    EXPECT_NE (edit->getTempoTrack(), nullptr);
    EXPECT_NE (edit->getMarkerTrack(), nullptr);
    EXPECT_NE (edit->getChordTrack(), nullptr);
    EXPECT_NE (edit->getArrangerTrack(), nullptr);
    EXPECT_EQ (getTotalNumTracks (*edit), 6);

    auto audioTrack = findTrackForState (*edit, state.getChildWithName (IDs::TRACK));
    ASSERT_NE (audioTrack, nullptr);
    ASSERT_EQ (audioTrack->pluginList.size(), 2);
    EXPECT_EQ (audioTrack->pluginList[0]->getPluginType(), VolumeAndPanPlugin::xmlTypeName);
    EXPECT_EQ (audioTrack->pluginList[1]->getPluginType(), "level");

    EXPECT_TRUE (testEngine.engine.getActiveEdits().getEdits().contains (edit.get()));
    EXPECT_EQ (edit->getSelectableDescription(), "Edit - \"\"");
}

TEST_F (EditTests, AnEditOfAProjectStartsWithEightAudioTracksAndKeepsItsCreationTime)
{
    juce::ValueTree state (IDs::EDIT);
    state.setProperty (IDs::projectID, ProjectItemID (3, 4).toString(), nullptr);
    state.setProperty (IDs::creationTime, 1234, nullptr);

    Edit edit (testEngine.engine, state, Edit::roleInspecting, nullptr, 1);

    EXPECT_EQ (edit.getProjectItemID(), ProjectItemID (3, 4));
    EXPECT_EQ ((int) state[IDs::creationTime], 1234);

    int audioTracks = 0;
    edit.visitAllTracksRecursive ([&] (Track& t) { audioTracks += t.isAudioTrack() ? 1 : 0; return true; });
    EXPECT_EQ (audioTracks, 8);
}

TEST_F (EditTests, ChildrenAreSortedAndAnExistingTempoTrackMeansNoNewAudioTrack)
{
    juce::ValueTree state (IDs::EDIT);

    for (auto type : { "TRACK", "MASTERTRACK", "FOLDERTRACK", "TEMPOTRACK", "VIDEO", "CHORDTRACK" })
        state.appendChild (juce::ValueTree (type), nullptr);

    auto edit = testEngine.createEdit (state);
    auto types = childTypes (state);
    types.removeRange (0, types.indexOf ("ARRANGERTRACK"));

    EXPECT_EQ (types.joinIntoString (" "),
               "ARRANGERTRACK CHORDTRACK MARKERTRACK TEMPOTRACK MASTERTRACK TRACK FOLDERTRACK ARADOCUMENT CONTROLLERMAPPINGS");
}

TEST_F (EditTests, ClipsThatEndWhereTheyStartAreDropped)
{
    juce::ValueTree state (IDs::EDIT);
    juce::ValueTree track (IDs::TRACK);

    for (auto [name, length] : { std::pair { "empty", 0.0 }, { "kept", 1.0 } })
    {
        juce::ValueTree clip (IDs::MIDICLIP);
        clip.setProperty (IDs::name, name, nullptr);
        clip.setProperty (IDs::start, 5.0, nullptr);
        clip.setProperty (IDs::length, length, nullptr);
        track.appendChild (clip, nullptr);
    }

    state.appendChild (track, nullptr);
    auto edit = testEngine.createEdit (state);

    juce::StringArray clipNames;

    for (const auto& child : track)
        if (child.hasType (IDs::MIDICLIP))
            clipNames.add (child[IDs::name].toString());

    EXPECT_EQ (clipNames.joinIntoString (" "), "kept");
}

TEST_F (EditTests, LoadFinishedCallbacksRunOnceLoadingHasEnded)
{
    struct Owner
    {
        void editFinishedLoading()      { ++calls; }
        int calls = 0;
    };

    auto edit = testEngine.createEdit();
    Owner owner;
    Edit::LoadFinishedCallback<Owner> callback (owner, *edit);

    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return owner.calls > 0; }));
    quellmark::testing::runDispatchLoopFor (50);
    EXPECT_EQ (owner.calls, 1);
}

TEST_F (EditTests, UndoLimitsFollowTheUndoLevels)
{
    // With no room at all only the last transaction stays; 30 levels keep all 40 small ones.
    for (auto [levels, expectedKept] : { std::pair { 0, 1 }, { -3, 1 }, { 30, 40 } })
    {
        Edit edit (testEngine.engine, juce::ValueTree (IDs::EDIT), Edit::roleInteractive, nullptr, levels);
        auto& um = edit.getUndoManager();

        // Fill well past the limits, then count what stays.
        for (int i = 0; i < 40; ++i)
        {
            um.beginNewTransaction();
            edit.state.setProperty ("x", i, &um);
        }

        int kept = 0;

        while (um.undo())
            ++kept;

        EXPECT_EQ (kept, expectedKept) << levels;
    }
}

TEST_F (EditTests, LoadProgressIsCompletedUnlessCancelled)
{
    for (bool cancel : { false, true })
    {
        Edit::LoadProgress progress;
        progress.cancelRequested = cancel;
        Edit edit (testEngine.engine, juce::ValueTree (IDs::EDIT), Edit::roleInteractive, &progress, 1);

        EXPECT_FLOAT_EQ (progress.progress.load(), 1.0f);
        EXPECT_EQ (progress.completed.load(), ! cancel);
    }
}

TEST_F (EditTests, DestructionLeavesTheOpenListFirstThenTellsListenersThenLetsItsPartsGo)
{
    auto edit = testEngine.createEdit();
    DeletionRecorder recorder;
    recorder.watch (*edit, "edit");
    recorder.watch (*edit->getMasterTrack(), "master track");
    recorder.watch (*edit->getMasterVolumePlugin(), "master volume");

    bool wasListedWhenDeleted = true;
    auto& activeEdits = testEngine.engine.getActiveEdits();
    auto* rawEdit = edit.get();
    recorder.onDeleted = [&] (const juce::String& name)
    {
        if (name == "edit")
            wasListedWhenDeleted = activeEdits.getEdits().contains (rawEdit);
    };

    edit.reset();

    EXPECT_FALSE (wasListedWhenDeleted);
    EXPECT_EQ (recorder.events.joinIntoString (", "), "edit, master volume, master track");
}

TEST_F (EditTests, BuildingOnABackgroundThreadRunsTheMessageThreadStepsThere)
{
    std::unique_ptr<Edit> edit;
    std::atomic<bool> done { false };

    std::thread builder ([&]
                         {
                             edit = testEngine.createEdit();
                             done = true;
                         });

    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return done.load(); }));
    builder.join();

    ASSERT_NE (edit, nullptr);
    EXPECT_FALSE (edit->isStillLoading());
    EXPECT_NE (edit->getMasterTrack(), nullptr);
}

//==============================================================================
TEST_F (EditTests, IdsStartAt1001AndCountOnFromTheLargestIdOrGroupID)
{
    juce::ValueTree state (IDs::EDIT);
    auto edit = testEngine.createEdit (state);

    juce::Array<juce::int64> ids;
    collectIDs (state, ids);
    ids.sort();

    ASSERT_FALSE (ids.isEmpty());
    EXPECT_EQ (ids.getFirst(), 1001);

    for (int i = 1; i < ids.size(); ++i)
        EXPECT_NE (ids[i], ids[i - 1]);

    EXPECT_EQ (edit->createNewItemID().getRawID(), (juce::uint64) ids.getLast() + 1);
    EXPECT_EQ (edit->createNewItemID().getRawID(), (juce::uint64) ids.getLast() + 2);

    juce::ValueTree grouped (IDs::EDIT);
    juce::ValueTree track (IDs::TRACK);
    track.setProperty (IDs::id, 5, nullptr);
    track.setProperty (IDs::groupID, 2000, nullptr);
    grouped.appendChild (track, nullptr);

    auto groupedEdit = testEngine.createEdit (grouped);

    juce::Array<juce::int64> groupedIDs;
    collectIDs (grouped, groupedIDs);
    groupedIDs.removeFirstMatchingValue (5);
    groupedIDs.sort();
    EXPECT_EQ (groupedIDs.getFirst(), 2001);
}

TEST_F (EditTests, TwoThreadsTakingTheFirstIdsNeverGetTheSameOne)
{
    // An edit whose objects all have ids yet leaves its counter unset until first use.
    juce::ValueTree saved;

    {
        auto first = testEngine.createEdit();
        saved = first->state.createCopy();
    }

    for (int round = 0; round < 20; ++round)
    {
        auto edit = testEngine.createEdit (saved.createCopy());
        std::vector<EditItemID> a, b;
        std::atomic<bool> go { false };

        auto take = [&] (std::vector<EditItemID>& into)
        {
            while (! go.load()) {}

            for (int i = 0; i < 200; ++i)
                into.push_back (edit->createNewItemID());
        };

        std::thread ta ([&] { take (a); }), tb ([&] { take (b); });
        go = true;
        ta.join();
        tb.join();

        juce::Array<juce::int64> existing;
        collectIDs (edit->state, existing);
        existing.sort();

        std::set<EditItemID> all (a.begin(), a.end());
        all.insert (b.begin(), b.end());
        ASSERT_EQ (all.size(), 400u);
        EXPECT_GT (all.begin()->getRawID(), (juce::uint64) existing.getLast());
    }
}

TEST_F (EditTests, ReadOrCreateNewIDWritesOnlyAMissingId)
{
    auto edit = testEngine.createEdit();

    juce::ValueTree withID ("X");
    withID.setProperty (IDs::id, 77, nullptr);
    EXPECT_EQ (EditItemID::readOrCreateNewID (*edit, withID).getRawID(), 77u);

    juce::ValueTree withoutID ("X");
    auto created = EditItemID::readOrCreateNewID (*edit, withoutID);
    EXPECT_TRUE (created.isValid());
    EXPECT_EQ (EditItemID::fromID (withoutID), created);
}

//==============================================================================
TEST_F (EditTests, OlderSeparateMasterLevelsBecomeVolumeAndPan)
{
    const float zeroDb = (float) std::exp (-0.3);
    struct Case { float left, right, volume, pan; };

    for (auto c : { Case { zeroDb, zeroDb, zeroDb, 0.0f },
                    Case { 0.0f, 0.0f, 0.0f, 0.0f },       // both silent: no balance, no division by zero
                    Case { 0.0f, zeroDb, (float) std::exp ((20.0 * std::log10 (0.5) - 6.0) * 0.05), 1.0f } })
    {
        juce::ValueTree state (IDs::EDIT);
        juce::ValueTree masterVolume (IDs::MASTERVOLUME);
        masterVolume.setProperty (IDs::left, c.left, nullptr);
        masterVolume.setProperty (IDs::right, c.right, nullptr);
        state.appendChild (masterVolume, nullptr);

        auto edit = testEngine.createEdit (state);
        auto plugin = edit->getMasterVolumePlugin();

        EXPECT_NEAR (plugin->volParam->getCurrentValue(), c.volume, 1.0e-5) << c.left << " " << c.right;
        EXPECT_NEAR (plugin->panParam->getCurrentValue(), c.pan, 1.0e-5) << c.left << " " << c.right;
        EXPECT_TRUE (masterVolume.hasProperty (IDs::left));
    }
}

TEST_F (EditTests, OlderSeparateMasterLevelsReplaceTheMasterAutomation)
{
    juce::ValueTree state (IDs::EDIT);
    juce::ValueTree masterVolume (IDs::MASTERVOLUME, { { IDs::left, 0.5f }, { IDs::right, 0.5f } });
    auto plugin = VolumeAndPanPlugin::create();

    for (auto id : { "volume", "pan" })
    {
        juce::ValueTree curve (IDs::AUTOMATIONCURVE, { { IDs::paramID, id } });
        curve.appendChild (juce::ValueTree (IDs::POINT, { { IDs::t, 0.0 }, { IDs::v, 0.1f }, { IDs::c, 0.0f } }), nullptr);
        curve.appendChild (juce::ValueTree (IDs::POINT, { { IDs::t, 4.0 }, { IDs::v, 0.9f }, { IDs::c, 0.0f } }), nullptr);
        plugin.appendChild (curve, nullptr);
    }

    masterVolume.appendChild (plugin, nullptr);
    state.appendChild (masterVolume, nullptr);

    auto edit = testEngine.createEdit (state);
    auto master = edit->getMasterVolumePlugin();

    EXPECT_EQ (master->volParam->getCurve().getNumPoints(), 0);
    EXPECT_EQ (master->panParam->getCurve().getNumPoints(), 0);
    EXPECT_NEAR (master->volParam->getCurrentValue(), 0.5f, 1.0e-5);
    EXPECT_NEAR (master->panParam->getCurrentValue(), 0.0f, 1.0e-5);
}

TEST_F (EditTests, AnOlderMasterPluginUnderTheEditMovesIntoMasterVolume)
{
    juce::ValueTree state (IDs::EDIT);
    auto old = VolumeAndPanPlugin::create();
    old.setProperty (IDs::volume, 0.25f, nullptr);
    state.appendChild (old, nullptr);

    auto edit = testEngine.createEdit (state);

    EXPECT_FALSE (state.getChildWithName (IDs::PLUGIN).isValid());
    EXPECT_NEAR (edit->getMasterVolumePlugin()->volParam->getCurrentValue(), 0.25f, 1.0e-6);
    EXPECT_EQ (state.getChildWithName (IDs::MASTERVOLUME).getNumChildren(), 1);
}

//==============================================================================
TEST_F (EditTests, MetadataFallsBackToThisYearAndTrackOne)
{
    auto edit = testEngine.createEdit();
    edit->state.removeChild (edit->state.getChildWithName (IDs::ID3VORBISMETADATA), nullptr);

    auto m = edit->getEditMetadata();
    EXPECT_EQ (m.artist + m.title + m.album + m.genre + m.comment, "");
    EXPECT_EQ (m.date, juce::String (juce::Time::getCurrentTime().getYear()));
    EXPECT_EQ (m.trackNumber, "1");
}

TEST_F (EditTests, SettingAVideoOutsideAnyProjectClearsTheVideo)
{
    auto edit = testEngine.createEdit();
    auto video = edit->state.getChildWithName (IDs::VIDEO);
    video.setProperty (IDs::videoSource, ProjectItemID (1, 2).toString(), nullptr);

    edit->setVideoFile (quellmark::testing::getTestHome().getChildFile ("movie.mp4"), {});

    EXPECT_FALSE (video.hasProperty (IDs::videoSource));
    EXPECT_TRUE (edit->getUndoManager().canUndo());
}

TEST_F (EditTests, StoredPathsResolveAgainstTheEditFile)
{
    const auto folder = quellmark::testing::createTemporaryFolder ("edit-paths");

    Edit::CreationOptions options { testEngine.engine, juce::ValueTree (IDs::EDIT) };
    options.editFileGetter = [folder] { return folder.getChildFile ("song.edit"); };
    Edit withFile (options);

    auto outsideProject = testEngine.createEdit();

    EXPECT_EQ (withFile.resolvePath ("audio/take.wav"), folder.getChildFile ("audio/take.wav"));
    EXPECT_EQ (withFile.resolvePath (folder.getFullPathName()), folder);
    EXPECT_EQ (outsideProject->resolvePath ("audio/take.wav"), juce::File());
    EXPECT_EQ (outsideProject->resolvePath (folder.getFullPathName()), folder);
}

TEST_F (EditTests, TheMasterVolumeAndPanAreTheOnlyParametersOfAnEmptyEdit)
{
    auto edit = testEngine.createEdit();
    auto params = edit->getAllAutomatableParameters (false);

    ASSERT_EQ (params.size(), 2);
    EXPECT_EQ (params[0], edit->getMasterVolumePlugin()->volParam);
    EXPECT_EQ (params[1], edit->getMasterVolumePlugin()->panParam);
}

TEST_F (EditTests, FlushingStampsVersionUserAndProjectWithoutUndoOrAChange)
{
    Edit::CreationOptions options { testEngine.engine, juce::ValueTree (IDs::EDIT) };
    options.editProjectItemID = ProjectItemID (0x12, 0x34);
    Edit edit (options);
    edit.getUndoManager().clearUndoHistory();

    edit.state.setProperty (IDs::projectID, "stale", nullptr);
    edit.resetChangedStatus();
    edit.flushState();

    auto& storage = testEngine.engine.getPropertyStorage();
    EXPECT_EQ (edit.state[IDs::appVersion].toString(), storage.getApplicationVersion());
    EXPECT_EQ (edit.state[IDs::modifiedBy].toString(), storage.getUserName());
    EXPECT_EQ (edit.state[IDs::projectID].toString(), "12/34");
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    EXPECT_FALSE (edit.hasChanged());
}
