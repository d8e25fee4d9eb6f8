#include "engine/plugins/PluginCache.h"
#include "engine/plugins/PluginList.h"
#include "engine/plugins/PluginManager.h"
#include "engine/plugins/internal/LevelMeterPlugin.h"
#include "engine/plugins/internal/VCAPlugin.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    struct PluginListFixture  : public ::testing::Test
    {
        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit = testEngine.createEdit();
        juce::ValueTree owner { IDs::TRACK };
        PluginList list { *edit };

        juce::StringArray typesInList() const
        {
            juce::StringArray types;

            for (auto* p : list.getPlugins())
                types.add (p->getPluginType());

            return types;
        }

        juce::StringArray typesInTree() const
        {
            juce::StringArray types;

            for (const auto& child : owner)
                if (child.hasType (IDs::PLUGIN))
                    types.add (child[IDs::type].toString());

            return types;
        }
    };

    juce::ValueTree pluginState (const juce::String& type)
    {
        return juce::ValueTree (IDs::PLUGIN, { { IDs::type, type } });
    }
}

TEST_F (PluginListFixture, DefaultTrackPluginsComeInOrder)
{
    list.initialise (owner);
    list.addDefaultTrackPlugins (false);

    EXPECT_EQ (typesInList(), juce::StringArray ({ "volume", "level" }));
    EXPECT_EQ (typesInTree(), typesInList());
    EXPECT_NE (dynamic_cast<VolumeAndPanPlugin*> (list[0]), nullptr);
    EXPECT_NE (dynamic_cast<LevelMeterPlugin*> (list[1]), nullptr);
    EXPECT_EQ (list.findFirstVolumeAndPanPlugin(), list[0]);
    EXPECT_EQ (list.findFirstVCAPlugin(), nullptr);

    list.addDefaultTrackPlugins (true);
    EXPECT_EQ (typesInList(), juce::StringArray ({ "volume", "level", "vca" }));
    EXPECT_EQ (list.findFirstVCAPlugin(), list[2]);

    for (auto* p : list.getPlugins())
    {
        EXPECT_EQ (p->getOwnerList(), &list);
        EXPECT_TRUE (p->itemID.isValid());
        EXPECT_EQ (EditItemID::fromID (p->state), p->itemID);
    }
}

TEST_F (PluginListFixture, AListThatWasNeverInitialisedIsEmpty)
{
    EXPECT_EQ (list.size(), 0);
    EXPECT_EQ (list.findFirstVCAPlugin(), nullptr);
    EXPECT_EQ (list.findFirstVolumeAndPanPlugin(), nullptr);
    EXPECT_EQ (list.indexOf (nullptr), -1);
}

TEST_F (PluginListFixture, FollowsItsTreeThroughChangesAndUndo)
{
    // Plugins already in the tree are made when the list is bound; other children stay put.
    owner.appendChild (pluginState ("level"), nullptr);
    owner.appendChild (juce::ValueTree (IDs::MODIFIERS), nullptr);
    list.initialise (owner);
    ASSERT_EQ (typesInList(), juce::StringArray ({ "level" }));

    auto& um = edit->getUndoManager();
    um.beginNewTransaction();
    auto vca = list.insertPlugin (VCAPlugin::create(), 0);
    ASSERT_NE (vca, nullptr);
    EXPECT_EQ (list.indexOf (vca.get()), 0);

    list.insertPlugin (VolumeAndPanPlugin::create(), -1);
    EXPECT_EQ (typesInList(), juce::StringArray ({ "vca", "level", "volume" }));
    EXPECT_EQ (owner.getChild (3).getType(), IDs::MODIFIERS);   // new plugins stay among the plugins

    owner.moveChild (2, 0, nullptr);
    EXPECT_EQ (typesInList(), juce::StringArray ({ "volume", "vca", "level" }));

    um.beginNewTransaction();
    vca->deleteFromParent();
    EXPECT_EQ (typesInList(), juce::StringArray ({ "volume", "level" }));
    EXPECT_EQ (vca->getOwnerList(), nullptr);

    um.undo();
    EXPECT_EQ (typesInList(), juce::StringArray ({ "volume", "vca", "level" }));
    EXPECT_EQ (list[1], vca.get());   // the cache gives back the same plugin for the same state
}

TEST_F (PluginListFixture, PluginsAreMadeByTypeThroughTheEnginesRegistry)
{
    auto& manager = edit->engine.getPluginManager();

    struct Case { const char* type; bool made; };

    for (auto c : { Case { "volume", true }, Case { "level", true }, Case { "vca", true },
                    Case { "noSuchType", false }, Case { "", false } })
    {
        auto p = manager.createNewPlugin ({ *edit, pluginState (c.type), true });
        EXPECT_EQ (p != nullptr, c.made) << c.type;

        if (p != nullptr)
        {
            EXPECT_EQ (p->getPluginType(), juce::String (c.type));
        }
    }

    auto& cache = edit->getPluginCache();
    auto state = VolumeAndPanPlugin::create();
    auto first = cache.getOrCreatePluginFor (state);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (cache.getOrCreatePluginFor (state), first);
    EXPECT_EQ (cache.getPluginFor (first->itemID), first);
    EXPECT_TRUE (cache.getPlugins().contains (first.get()));
    EXPECT_EQ (cache.getOrCreatePluginFor (pluginState ("noSuchType")), nullptr);
    EXPECT_EQ (cache.getOrCreatePluginFor (juce::ValueTree (IDs::TRACK)), nullptr);

    // A state of which no plugin can be made is refused and the tree stays as it was.
    list.initialise (owner);
    EXPECT_EQ (list.insertPlugin (pluginState ("noSuchType"), -1), nullptr);
    EXPECT_EQ (owner.getNumChildren(), 0);
    EXPECT_EQ (list.size(), 0);
}

TEST_F (PluginListFixture, TheEnabledFlagFollowsTheTreeThroughUndo)
{
    list.initialise (owner);
    auto p = list.insertPlugin (LevelMeterPlugin::create(), -1);
    ASSERT_NE (p, nullptr);
    EXPECT_TRUE (p->isEnabled());

    auto& um = edit->getUndoManager();
    um.beginNewTransaction();
    p->setEnabled (false);
    EXPECT_FALSE (p->isEnabled());
    EXPECT_FALSE (static_cast<bool> (p->state[IDs::enabled]));

    um.undo();
    EXPECT_TRUE (p->isEnabled());
    EXPECT_EQ (list.size(), 1);
}
