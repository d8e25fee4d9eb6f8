#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/plugins/internal/LevelMeterPlugin.h"
#include "engine/plugins/internal/ScopedPluginDisabler.h"
#include "engine/plugins/internal/ScopedSoloSuspender.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    struct FreezeScopesTest  : public ::testing::Test
    {
        FreezeScopesTest()
        {
            juce::ValueTree state (IDs::EDIT);

            for (int i = 0; i < 3; ++i)
            {
                juce::ValueTree track (IDs::TRACK);

                for (int p = 0; p < 4; ++p)
                    track.appendChild (juce::ValueTree (IDs::PLUGIN, { { IDs::type, LevelMeterPlugin::xmlTypeName } }), nullptr);

                state.appendChild (track, nullptr);
            }

            edit = testEngine.createEdit (state);
            quellmark::testing::runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); });

            for (auto* t : getAllTracks (*edit))
                if (auto* at = dynamic_cast<AudioTrack*> (t))
                    tracks.add (at);
        }

        ~FreezeScopesTest() override
        {
            tracks.clear();
            edit.reset();
        }

        // '1' for each enabled plugin of the track, '0' for each disabled one.
        juce::String enabledStates (const AudioTrack& t) const
        {
            juce::String s;

            for (auto* p : t.pluginList.getPlugins())
                s << (p->isEnabled() ? "1" : "0");

            return s;
        }

        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit;
        juce::Array<AudioTrack*> tracks;
    };
}

TEST_F (FreezeScopesTest, PluginDisablerClampsItsRangeAndRestoresEachPlugin)
{
    auto& t = *tracks[0];
    t.pluginList[1]->setEnabled (false);
    edit->getUndoManager().clearUndoHistory();

    struct Case { int start, end; const char* during; };

    for (auto c : { Case { 2, 4, "1000" },
                    Case { -5, 1, "0011" },
                    Case { 3, 99, "1010" },
                    Case { 3, 1, "1011" },
                    Case { 0, 0, "1011" } })
    {
        SCOPED_TRACE (juce::String (c.start) + ".." + juce::String (c.end));

        {
            const ScopedPluginDisabler disabler (t, { c.start, c.end });
            EXPECT_EQ (enabledStates (t), juce::String (c.during));
        }

        EXPECT_EQ (enabledStates (t), "1011");
    }

    // The switch is no edit of the user's.
    EXPECT_FALSE (edit->getUndoManager().canUndo());
}

TEST_F (FreezeScopesTest, SoloSuspenderSwitchesOwnFlagsOffAndBackOn)
{
    tracks[0]->setSolo (true);
    tracks[1]->setSoloIsolate (true);

    {
        const ScopedSoloSuspender suspender (*edit);

        for (auto* t : tracks)
        {
            EXPECT_FALSE (t->isSolo (false));
            EXPECT_FALSE (t->isSoloIsolate (false));
        }
    }

    EXPECT_TRUE (tracks[0]->isSolo (false));
    EXPECT_FALSE (tracks[0]->isSoloIsolate (false));
    EXPECT_TRUE (tracks[1]->isSoloIsolate (false));
    EXPECT_FALSE (tracks[1]->isSolo (false));
    EXPECT_FALSE (tracks[2]->isSolo (false));
}
