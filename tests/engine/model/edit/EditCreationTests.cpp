#include "engine/model/edit/Edit.h"

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/EditFileLoading.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct EditCreationTest  : public ::testing::Test
    {
        quellmark::testing::TestEngine testEngine;
        Engine& engine = testEngine.engine;

        Edit::CreationOptions makeOptions()
        {
            Edit::CreationOptions options { engine, createEmptyEditState (engine) };
            options.editProjectItemID = ProjectItemID::fromString (options.editState[IDs::projectID].toString());
            return options;
        }
    };
}

TEST_F (EditCreationTest, EachOptionReachesTheEdit)
{
    Edit::LoadProgress progress;
    const auto editFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("songs/a.quellmarkedit");

    auto options = makeOptions();
    options.editProjectItemID = ProjectItemID (3, 77);
    options.role = Edit::roleNoLivePlayback | Edit::roleNoHostedPlugins;
    options.loadContext = &progress;
    options.editFileGetter = [editFile] { return editFile; };
    options.pathResolver = [] (const juce::String& path) { return juce::File ("/resolved").getChildFile (path); };

    auto edit = Edit::createEdit (options);
    ASSERT_NE (edit, nullptr);

    EXPECT_EQ (&edit->engine, &engine);
    EXPECT_EQ (edit->state, options.editState);     // shared, not copied
    EXPECT_EQ (edit->getProjectItemID(), ProjectItemID (3, 77));
    EXPECT_TRUE (edit->hasRole (Edit::roleNoHostedPlugins));
    EXPECT_FALSE (edit->hasRole (Edit::roleNoClipEffectRenders));
    EXPECT_TRUE (progress.completed.load());
    EXPECT_EQ (edit->getEditFile(), editFile);
    EXPECT_EQ (edit->resolvePath ("kick.wav"), juce::File ("/resolved/kick.wav"));
    EXPECT_FALSE (edit->isStillLoading());
}

TEST_F (EditCreationTest, EmptyFunctionsGiveTheDefaults)
{
    auto withoutFile = Edit::createEdit (makeOptions());
    EXPECT_EQ (withoutFile->getEditFile(), juce::File());
    EXPECT_EQ (withoutFile->resolvePath ("kick.wav"), juce::File());
    EXPECT_EQ (withoutFile->resolvePath ("/audio/kick.wav"), juce::File ("/audio/kick.wav"));

    // The default resolver works from whatever file the getter gives.
    const auto editFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("songs/b.quellmarkedit");
    auto options = makeOptions();
    options.editFileGetter = [editFile] { return editFile; };
    auto withFile = Edit::createEdit (options);

    struct Case { const char* path; juce::File expected; };

    const Case cases[] =
    {
        { "kick.wav",           editFile.getSiblingFile ("kick.wav") },
        { "drums/kick.wav",     editFile.getSiblingFile ("drums/kick.wav") },
        { "/audio/kick.wav",    juce::File ("/audio/kick.wav") },
        { "C:\\Audio\\kick.wav", juce::File() },     // absolute elsewhere: never beside the edit
        { "\\Audio\\kick.wav",  juce::File() },
    };

    for (auto& c : cases)
        EXPECT_EQ (withFile->resolvePath (c.path), c.expected) << c.path;
}

TEST_F (EditCreationTest, LinkedClipsAreFoundInTrackOrder)
{
    auto edit = Edit::createEdit (makeOptions());
    edit->ensureNumberOfAudioTracks (2);

    juce::Array<ClipTrack*> tracks;
    edit->visitAllTracksRecursive ([&] (Track& t)
                                   {
                                       if (auto at = dynamic_cast<AudioTrack*> (&t))
                                           tracks.add (at);
                                       return true;
                                   });
    ASSERT_GE (tracks.size(), 2);

    auto second = tracks[1]->insertMIDIClip ({ TimePosition::fromUnits (0.0), TimePosition::fromUnits (1.0) }, nullptr);
    auto first = tracks[0]->insertMIDIClip ({ TimePosition::fromUnits (2.0), TimePosition::fromUnits (3.0) }, nullptr);
    auto unlinked = tracks[0]->insertMIDIClip ({ TimePosition::fromUnits (4.0), TimePosition::fromUnits (5.0) }, nullptr);
    ASSERT_TRUE (first != nullptr && second != nullptr && unlinked != nullptr);

    EXPECT_TRUE (edit->getClipsWithLinkID ("7").isEmpty());

    first->state.setProperty (IDs::linkID, "7", nullptr);
    second->state.setProperty (IDs::linkID, "7", nullptr);
    EXPECT_EQ (edit->getClipsWithLinkID ("7"), (juce::Array<Clip*> { first, second }));

    // A removed clip leaves the index.
    first->state.getParent().removeChild (first->state, nullptr);
    EXPECT_EQ (edit->getClipsWithLinkID ("7"), (juce::Array<Clip*> { second }));
}
