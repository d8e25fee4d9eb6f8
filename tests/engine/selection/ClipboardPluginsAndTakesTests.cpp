#include "engine/model/automation/ModifierList.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/EditInsertPoint.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/MarkerTrack.h"
#include "engine/plugins/PluginList.h"
#include "engine/selection/ClipboardPluginsAndTakes.h"
#include "engine/selection/SelectionManager.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        const juce::Identifier tag ("tag");

        struct PluginPaste  : public ::testing::Test
        {
            PluginPaste()
            {
                testing::runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); });
                edit->ensureNumberOfAudioTracks (2);
                auto tracks = getAllTracks (*edit);

                for (auto* t : tracks)
                    if (auto* a = dynamic_cast<AudioTrack*> (t))
                        audioTracks.add (a);

                source = audioTracks[0];
                target = audioTracks[1];
                selectionManager.setEditBeingEdited (edit.get());
            }

            ~PluginPaste() override
            {
                selectionManager.deselectAll();
            }

            Plugin::Ptr addTagged (Track& t, const juce::String& name)
            {
                return t.pluginList.insertPlugin (juce::ValueTree (IDs::PLUGIN, { { IDs::type, "level" }, { tag, name } }), -1);
            }

            static juce::StringArray tagsOf (Track& t)
            {
                juce::StringArray tags;

                for (auto* p : t.pluginList.getPlugins())
                    tags.add (p->state[tag].toString().isEmpty() ? p->getPluginType() : p->state[tag].toString());

                return tags;
            }

            bool paste (Clipboard::ContentType& content, Track::Ptr targetTrack = nullptr)
            {
                return content.pasteIntoEdit (Clipboard::ContentType::PasteOptions { *edit, insertPoint, targetTrack, {}, &selectionManager });
            }

            testing::TestEngine testEngine;
            std::unique_ptr<Edit> edit = testEngine.createEdit();
            EditInsertPoint insertPoint { *edit };
            SelectionManager selectionManager { testEngine.engine };
            juce::Array<AudioTrack*> audioTracks;
            AudioTrack* source = nullptr;
            AudioTrack* target = nullptr;
        };
    }

    TEST_F (PluginPaste, PluginsGoInFrontOfTheSelectedPluginOrToTheTopOfTheChosenTrack)
    {
        Plugin::Array copied;

        for (auto name : { "A", "B", "C" })
            copied.add (addTagged (*source, name));

        Clipboard::Plugins copy (copied);
        const auto before = tagsOf (*target);
        ASSERT_FALSE (before.isEmpty());

        selectionManager.select (target->pluginList[0]);
        EXPECT_TRUE (paste (copy));
        auto expected = juce::StringArray ("A", "B", "C");
        expected.addArray (before);
        EXPECT_EQ (tagsOf (*target), expected);

        selectionManager.deselectAll();
        insertPoint.nextInsertPointTrack = source->itemID;
        auto expectedOnSource = juce::StringArray ("A", "B", "C");
        expectedOnSource.addArray (tagsOf (*source));
        EXPECT_TRUE (paste (copy));
        EXPECT_EQ (tagsOf (*source), expectedOnSource);

        // Every pasted plugin has an id of its own; the copy keeps the original ids.
        juce::Array<EditItemID> ids;

        for (auto* p : getAllPlugins (*edit, false))
            ids.addIfNotAlreadyThere (p->itemID);

        EXPECT_EQ (ids.size(), getAllPlugins (*edit, false).size());
        EXPECT_EQ (EditItemID::fromID (copy.plugins[0]), copied[0]->itemID);

        EXPECT_FALSE (paste (*std::make_unique<Clipboard::Plugins> (Plugin::Array())));
    }

    TEST_F (PluginPaste, ASelectedMidiClipRefusesPluginsSoTheChosenTrackTakesThem)
    {
        auto* clip = insertMIDIClip (*source, "clip", { TimePosition(), TimePosition::fromUnits (1.0) });
        ASSERT_NE (clip, nullptr);
        Plugin::Array copied;
        copied.add (addTagged (*target, "A"));
        Clipboard::Plugins copy (copied);

        selectionManager.select (clip);
        insertPoint.nextInsertPointTrack = target->itemID;
        EXPECT_TRUE (paste (copy));
        EXPECT_EQ (tagsOf (*target)[0], "A");
        EXPECT_EQ (tagsOf (*target).size(), 4);
    }

    TEST_F (PluginPaste, ModifiersAreAppendedToTheTargetTrackWithNewIDs)
    {
        const auto lfoType = juce::Identifier ("LFO");
        Clipboard::Modifiers copy ({ juce::ValueTree (lfoType, { { IDs::id, 1001 } }),
                                     juce::ValueTree (lfoType, { { IDs::id, 1002 } }) });

        EXPECT_TRUE (paste (copy, target));
        EXPECT_TRUE (paste (copy, target));

        auto modifiers = target->modifierList->state;
        ASSERT_EQ (modifiers.getNumChildren(), 4);

        juce::Array<EditItemID> ids;

        for (auto m : modifiers)
            ids.addIfNotAlreadyThere (EditItemID::fromID (m));

        EXPECT_EQ (ids.size(), 4);
        EXPECT_FALSE (ids.contains (EditItemID::fromRawID (1001)));
        EXPECT_EQ ((int) copy.modifiers[0][IDs::id], 1001);

        EXPECT_FALSE (paste (copy, nullptr));
        EXPECT_FALSE (paste (copy, edit->getMarkerTrack()));
        EXPECT_FALSE (paste (*std::make_unique<Clipboard::Modifiers> (juce::Array<juce::ValueTree>()), target));
    }

    TEST (TakePaste, KeepsADeepCopyAndPastesNothingIntoAnEdit)
    {
        juce::ValueTree take ("TAKE", { { IDs::id, 5 } });
        Clipboard::Takes copy (take);
        take.setProperty (IDs::id, 6, nullptr);

        EXPECT_EQ ((int) copy.takeState[IDs::id], 5);
        EXPECT_FALSE (Clipboard::Takes ({}).takeState.isValid());
    }
}
