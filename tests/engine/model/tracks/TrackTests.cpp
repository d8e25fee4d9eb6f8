#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/MarkerTrack.h"
#include "engine/model/tracks/MasterTrack.h"
#include "engine/model/tracks/TempoTrack.h"
#include "engine/plugins/internal/FreezePointPlugin.h"
#include "engine/plugins/internal/VCAPlugin.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/model/tracks/Track.h"
#include "engine/model/tracks/TrackList.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    // A track whose mute, solo and isolate answers are set by the test, direct and
    // indirect separately.
    struct SwitchTrack  : public Track
    {
        SwitchTrack (Edit& e, const juce::ValueTree& v)  : Track (e, v, 50.0, 13.0, 2000.0) {}
        ~SwitchTrack() override     { notifyListenersOfDeletion(); }

        juce::String getSelectableDescription() override    { return "switch"; }
        bool canContainPlugin (Plugin*) const override      { return false; }

        bool isMuted (bool indirect) const override         { return muted || (indirect && mutedIndirectly); }
        bool isSolo (bool indirect) const override          { return soloed || (indirect && soloedIndirectly); }
        bool isSoloIsolate (bool indirect) const override   { return isolated || (indirect && isolatedIndirectly); }

        bool muted = false, mutedIndirectly = false;
        bool soloed = false, soloedIndirectly = false;
        bool isolated = false, isolatedIndirectly = false;
    };

    struct TrackTest  : public ::testing::Test
    {
        TrackTest()
        {
            edit = testEngine.createEdit();
            track = new SwitchTrack (*edit, state);
            track->initialise();
        }

        ~TrackTest() override
        {
            track = nullptr;
            edit.reset();
        }

        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit;
        juce::ValueTree state { IDs::TRACK };
        juce::ReferenceCountedObjectPtr<SwitchTrack> track;
    };
}

//==============================================================================
TEST_F (TrackTest, TakesAnIDAndEntersTheEditsTrackMap)
{
    EXPECT_TRUE (track->itemID.isValid());
    EXPECT_EQ (EditItemID::fromID (state), track->itemID);
    EXPECT_EQ (edit->trackCache.find (track->itemID), track.get());
    EXPECT_TRUE (state.getChildWithName (IDs::MODIFIERS).isValid());

    const auto id = track->itemID;
    track = nullptr;
    EXPECT_EQ (edit->trackCache.find (id), nullptr);
}

TEST_F (TrackTest, NamesAreCutTo64CharactersAndOnlyChangesAreWritten)
{
    auto& um = edit->getUndoManager();
    um.clearUndoHistory();

    track->setName (juce::String::repeatedString ("x", 70));
    EXPECT_EQ (track->getName(), juce::String::repeatedString ("x", 64));
    EXPECT_EQ (state[IDs::name].toString().length(), 64);

    um.beginNewTransaction();
    track->setName (juce::String::repeatedString ("x", 64));
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 0);

    um.undo();
    EXPECT_EQ (track->getName(), "");
}

TEST_F (TrackTest, TagsAreStoredWithUnderscoresAndReadBack)
{
    track->setTags ({ "a b", "c" });
    EXPECT_EQ (state[IDs::tags].toString(), "a_b|c");
    EXPECT_EQ (track->getTags(), juce::StringArray ({ "a b", "c" }));

    // Written by something else (undo, a script): parsed again
    state.setProperty (IDs::tags, "x|\"y|z\"", nullptr);
    EXPECT_EQ (track->getTags().joinIntoString (";"), "x;\"y|z\"");

    state.setProperty (IDs::tags, "", nullptr);
    EXPECT_TRUE (track->getTags().isEmpty());
}

TEST_F (TrackTest, AudibilityFollowsMuteSoloAndIsolation)
{
    struct Case
    {
        bool muted, mutedIndirectly, soloed, soloedIndirectly, isolated, anySolo;
        bool audible;
    };

    const Case cases[] =
    {
        { false, false, false, false, false, false, true  },
        { true,  false, false, false, false, false, false },
        { false, true,  false, false, false, false, false },
        { false, false, false, false, false, true,  false },   // someone else is soloed
        { false, false, true,  false, false, true,  true  },
        { false, false, false, true,  false, true,  true  },
        { false, false, false, false, true,  true,  true  },   // isolated
        { true,  false, true,  false, false, true,  false },   // soloed but muted
    };

    for (const auto& c : cases)
    {
        track->muted = c.muted;
        track->mutedIndirectly = c.mutedIndirectly;
        track->soloed = c.soloed;
        track->soloedIndirectly = c.soloedIndirectly;
        track->isolated = c.isolated;

        EXPECT_EQ (track->isAudible (c.anySolo), c.audible)
            << c.muted << c.mutedIndirectly << c.soloed << c.soloedIndirectly << c.isolated << c.anySolo;
    }

    EXPECT_TRUE (track->cachedIsAudible.load());
}

TEST_F (TrackTest, MuteAndSoloLightsWithoutAnySoloedTrack)
{
    track->muted = true;
    track->soloedIndirectly = true;
    EXPECT_EQ (track->getMuteAndSoloLightState(), 8 | 2);

    track->muted = false;
    track->mutedIndirectly = true;
    track->soloedIndirectly = false;
    EXPECT_EQ (track->getMuteAndSoloLightState(), 16);

    track->mutedIndirectly = false;
    track->isolated = true;
    EXPECT_EQ (track->getMuteAndSoloLightState(), 4);

    track->isolated = false;
    track->isolatedIndirectly = true;
    EXPECT_EQ (track->getMuteAndSoloLightState(), 0);
}

TEST_F (TrackTest, ProcessingIsOffWhenAnyParentIsOff)
{
    juce::ValueTree folderState (IDs::FOLDERTRACK);
    juce::ValueTree childState (IDs::TRACK);
    folderState.appendChild (childState, nullptr);

    juce::ValueTree level ("LEVEL");
    level.appendChild (folderState, nullptr);
    TrackList list (*edit, level);

    auto* folder = list.getTrack (0);
    auto* child = folder->getAllSubTracks (false)[0];
    ASSERT_NE (child, nullptr);

    EXPECT_TRUE (child->isProcessing (true));

    folder->process = false;
    EXPECT_TRUE (child->isProcessing (false));
    EXPECT_FALSE (child->isProcessing (true));
    EXPECT_FALSE (folder->isProcessing (false));
}

TEST_F (TrackTest, SiblingsInTheEditsWalk)
{
    juce::Array<Track*> all;
    edit->visitAllTracksRecursive ([&] (Track& t) { all.add (&t); return true; });
    ASSERT_GE (all.size(), 2);

    EXPECT_EQ (all.getLast()->getSiblingTrack (1, false), nullptr);
    EXPECT_EQ (all.getLast()->getSiblingTrack (-1, false), all[all.size() - 2]);
    EXPECT_EQ (all[0]->getSiblingTrack (-1, true), nullptr);
    EXPECT_EQ (all[0]->getSiblingTrack (1, true), all[1]);

    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ (all[i]->getIndexInEditTrackList(), i);

    // A track outside the edit's tree has no place in it
    EXPECT_EQ (track->getIndexInEditTrackList(), -1);
    EXPECT_EQ (track->getSiblingTrack (1, false), nullptr);
}

//==============================================================================
TEST_F (TrackTest, EachKindAnswersItsOwnQuestionAndOnlySomeHoldPlugins)
{
    auto* master = edit->getMasterTrack();
    auto* tempo = edit->getTempoTrack();
    auto* marker = edit->getMarkerTrack();
    ASSERT_TRUE (master != nullptr && tempo != nullptr && marker != nullptr);

    EXPECT_TRUE (master->isMasterTrack());
    EXPECT_TRUE (tempo->isTempoTrack());
    EXPECT_TRUE (marker->isMarkerTrack());
    EXPECT_FALSE (marker->isAudioTrack());
    EXPECT_NE (edit->getChordTrack(), nullptr);
    EXPECT_NE (edit->getArrangerTrack(), nullptr);

    // A marker track never builds plugins, whatever its state holds
    marker->state.appendChild (VolumeAndPanPlugin::create(), nullptr);
    EXPECT_EQ (marker->pluginList.size(), 0);
    EXPECT_FALSE (marker->canContainPlugin (nullptr));

    tempo->setTrackImage ("picture");
    EXPECT_FALSE (tempo->state.hasProperty (IDs::imageIdOrData));

    // An audio track does
    auto audio = edit->createTrack (juce::ValueTree (IDs::TRACK));
    ASSERT_NE (audio, nullptr);
    audio->state.appendChild (VolumeAndPanPlugin::create(), nullptr);
    EXPECT_EQ (audio->pluginList.size(), 1);
    EXPECT_TRUE (audio->containsAnyProcessingPlugins());

    audio->setTrackImage ("picture");
    EXPECT_EQ (audio->state[IDs::imageIdOrData].toString(), "picture");
    EXPECT_TRUE (audio->imageChanged);
}

TEST_F (TrackTest, TheMasterTrackRefusesAFreezePointAndTakesOtherBuiltInPlugins)
{
    auto* master = edit->getMasterTrack();
    ASSERT_NE (master, nullptr);
    auto& masterPlugins = master->pluginList;
    const auto before = masterPlugins.size();

    auto freezePoint = masterPlugins.insertPlugin (FreezePointPlugin::create(), -1);
    EXPECT_EQ (freezePoint, nullptr);
    EXPECT_EQ (masterPlugins.size(), before);

    auto volume = masterPlugins.insertPlugin (VolumeAndPanPlugin::create(), -1);
    ASSERT_NE (volume, nullptr);
    EXPECT_TRUE (master->canContainPlugin (volume.get()));
    EXPECT_EQ (masterPlugins.size(), before + 1);
}

TEST_F (TrackTest, SwitchingProcessingOffReachesThePluginsOfAllTracksInside)
{
    juce::ValueTree folderState (IDs::FOLDERTRACK), childState (IDs::TRACK);
    folderState.appendChild (VCAPlugin::create(), nullptr);
    childState.appendChild (VolumeAndPanPlugin::create(), nullptr);
    folderState.appendChild (childState, nullptr);

    juce::ValueTree level ("LEVEL");
    level.appendChild (folderState, nullptr);
    TrackList list (*edit, level);

    auto* folder = list.getTrack (0);
    auto* child = folder->getAllSubTracks (false)[0];
    ASSERT_EQ (folder->pluginList.size(), 1);
    ASSERT_EQ (child->pluginList.size(), 1);

    // A VCA plugin alone makes no submix
    EXPECT_FALSE (folder->containsAnyProcessingPlugins());
    EXPECT_FALSE (child->isPartOfSubmix());

    folder->process = false;
    EXPECT_FALSE (folder->pluginList[0]->processing.get());
    EXPECT_FALSE (child->pluginList[0]->processing.get());

    folder->process = true;
    EXPECT_TRUE (child->pluginList[0]->processing.get());

    child->process = false;
    folder->process = false;
    folder->process = true;
    EXPECT_FALSE (child->pluginList[0]->processing.get());
}

TEST_F (TrackTest, TheShownParameterIsStoredByOwnerAndIDAndClearedWhenItsOwnerGoes)
{
    edit->state.appendChild (juce::ValueTree (IDs::TRACK), nullptr);
    AudioTrack* audio = nullptr;

    edit->visitAllTracksRecursive ([&] (Track& t)
                                   {
                                       if (t.isAudioTrack())
                                           audio = dynamic_cast<AudioTrack*> (&t);
                                       return audio == nullptr;
                                   });
    ASSERT_NE (audio, nullptr);

    audio->state.appendChild (VolumeAndPanPlugin::create(), nullptr);
    auto* volume = dynamic_cast<VolumeAndPanPlugin*> (audio->pluginList[0]);
    ASSERT_NE (volume, nullptr);

    audio->setShownAutomationParameter (volume->panParam);
    EXPECT_EQ (audio->state[IDs::currentAutoParamPluginID].toString(), volume->itemID.toString());
    EXPECT_EQ (audio->state[IDs::currentAutoParamTag].toString(), volume->panParam->paramID);
    EXPECT_EQ (audio->getCurrentlyShownAutoParam(), volume->panParam.get());

    // Another owner's id leaves it alone; the owner's id clears it
    audio->clearShownAutomationParameterFor (edit->createNewItemID());
    EXPECT_EQ (audio->getCurrentlyShownAutoParam(), volume->panParam.get());

    audio->clearShownAutomationParameterFor (volume->itemID);
    EXPECT_EQ (audio->getCurrentlyShownAutoParam(), nullptr);
    EXPECT_FALSE (audio->currentAutoParamPluginID.get().isValid());
    EXPECT_EQ (audio->currentAutoParamTag.get(), "");

    // An automation lane showing it goes away with it
    audio->state.appendChild (juce::ValueTree (IDs::AUTOMATIONTRACK), nullptr);
    auto* lane = audio->getAllSubTracks (false)[0];
    ASSERT_NE (lane, nullptr);
    lane->setShownAutomationParameter (volume->volParam);
    EXPECT_EQ (lane->getName(), volume->volParam->getFullName());

    lane->clearShownAutomationParameterFor (volume->itemID);
    EXPECT_EQ (audio->getSubTrackList(), nullptr);
}
