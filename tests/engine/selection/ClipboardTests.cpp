#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditInsertPoint.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TempoSetting.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/playback/TransportControl.h"
#include "engine/selection/Clipboard.h"
#include "engine/selection/ClipboardClips.h"
#include "engine/selection/ClipboardTracks.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <set>

using namespace quellmark::engine;
using quellmark::testing::MemoryPropertyStorage;

namespace
{
    struct CountingListener  : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override    { ++count; }
        int count = 0;
    };

    struct NoContent  : public Clipboard::ContentType {};

    // Chooses the given track (null: none) and counts the questions.
    struct FixedInsertPoint  : public EditInsertPoint
    {
        using EditInsertPoint::EditInsertPoint;

        void chooseInsertPoint (Track::Ptr& t, TimePosition& time, bool, SelectionManager*) override
        {
            ++numAsked;
            t = track;
            time = TimePosition::fromUnits (3.0);
        }

        Track::Ptr track;
        int numAsked = 0;
    };

    struct ClipboardEdit  : public ::testing::Test,
                            public quellmark::testing::TestEngine
    {
        ClipboardEdit()
        {
            edit = createEdit();
            quellmark::testing::runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); });
            selectionManager = std::make_unique<SelectionManager> (engine);
            selectionManager->setEditBeingEdited (edit.get());
        }

        ~ClipboardEdit() override
        {
            selectionManager.reset();
            edit.reset();
        }

        AudioTrack* addAudioTrack (Track* after = nullptr, Track* parent = nullptr)
        {
            return edit->insertNewAudioTrack ({ parent != nullptr ? parent->itemID : EditItemID(),
                                                after != nullptr ? after->itemID : EditItemID() }, nullptr).get();
        }

        Clip* addClip (ClipTrack& track, double start, double end, const juce::Identifier& type = IDs::MIDICLIP)
        {
            juce::ValueTree v (type);
            setClipStateProperties (v, "Clip", edit->createNewItemID(),
                                    { { TimePosition::fromUnits (start), TimePosition::fromUnits (end) }, {} });
            return insertClipWithState (track, v);
        }

        juce::Array<Track*> audioTracks() const
        {
            juce::Array<Track*> result;

            for (auto* t : getAllTracks (*edit))
                if (t->isAudioTrack())
                    result.add (t);

            return result;
        }

        std::unique_ptr<Edit> edit;
        std::unique_ptr<SelectionManager> selectionManager;
    };
}

//==============================================================================
TEST (Clipboard, ChangesAreAnnouncedOnlyWhenTheContentChanges)
{
    auto* clipboard = Clipboard::getInstance();
    ASSERT_NE (clipboard, nullptr);
    EXPECT_EQ (clipboard, Clipboard::getInstance());
    clipboard->clear();

    CountingListener listener;
    clipboard->broadcaster.addChangeListener (&listener);

    const auto countAfter = [&] (auto&& action)
    {
        listener.count = 0;
        action();
        clipboard->broadcaster.dispatchPendingMessages();
        return listener.count;
    };

    EXPECT_EQ (countAfter ([&] { clipboard->setContent (nullptr); }), 0);
    EXPECT_EQ (countAfter ([&] { clipboard->clear(); }), 0);

    EXPECT_EQ (countAfter ([&] { clipboard->setContent (std::make_unique<NoContent>()); }), 1);
    EXPECT_TRUE (clipboard->hasContent());

    EXPECT_EQ (countAfter ([&] { clipboard->setContent (nullptr); }), 1);
    EXPECT_FALSE (clipboard->hasContent());

    clipboard->setContent (std::make_unique<NoContent>());
    EXPECT_EQ (countAfter ([&] { clipboard->clear(); }), 1);
    EXPECT_EQ (clipboard->getContent(), nullptr);

    clipboard->broadcaster.removeChangeListener (&listener);
}

TEST_F (ClipboardEdit, GenericPasteWithoutAChosenTrackPastesNothing)
{
    auto* track = addAudioTrack();
    FixedInsertPoint insertPoint (*edit);

    const auto numTracks = audioTracks().size();
    Clipboard::Tracks tracks;
    tracks.tracks.push_back (track->state.createCopy());
    EXPECT_FALSE (tracks.pasteIntoEdit (*edit, insertPoint, selectionManager.get()));
    EXPECT_EQ (audioTracks().size(), numTracks);

    NoContent other;
    insertPoint.track = track;
    EXPECT_FALSE (other.pasteIntoEdit (*edit, insertPoint, nullptr));

    // Clips go on to their options form, which asks the insert point again.
    insertPoint.track = nullptr;
    insertPoint.numAsked = 0;
    Clipboard::Clips clips;
    clips.appendClipState (addClip (*track, 0.0, 1.0)->state);
    EXPECT_FALSE (clips.pasteIntoEdit (*edit, insertPoint, nullptr));
    EXPECT_EQ (insertPoint.numAsked, 2);
}

//==============================================================================
TEST_F (ClipboardEdit, PastedTracksFollowTheTargetWithFreshIDsEachTime)
{
    auto* a = addAudioTrack();
    auto* b = addAudioTrack (a);
    auto* c = addAudioTrack (b);
    addClip (*a, 0.0, 1.0);

    // A modifier of the copied track drives its plugin; another drives it from outside.
    juce::ValueTree modifier (IDs::LFO), assignments (IDs::MODIFIERASSIGNMENTS), plugin (IDs::PLUGIN);
    modifier.setProperty (IDs::id, edit->createNewItemID().toVar(), nullptr);
    const auto outsideID = edit->createNewItemID();
    assignments.appendChild (juce::ValueTree (IDs::LFO).setProperty (IDs::source, modifier[IDs::id], nullptr), nullptr);
    assignments.appendChild (juce::ValueTree (IDs::LFO).setProperty (IDs::source, outsideID.toVar(), nullptr), nullptr);
    plugin.appendChild (assignments, nullptr);
    a->state.getOrCreateChildWithName (IDs::MODIFIERS, nullptr).appendChild (modifier, nullptr);
    a->state.appendChild (plugin, nullptr);

    const auto numTracksBefore = audioTracks().size();
    Clipboard::Tracks content;
    content.tracks = { a->state.createCopy(), b->state.createCopy() };
    const auto before = content.tracks[0].createCopy();

    FixedInsertPoint insertPoint (*edit);
    const Clipboard::ContentType::PasteOptions options { *edit, insertPoint, c, {}, selectionManager.get() };

    ASSERT_TRUE (content.pasteIntoEdit (options));
    ASSERT_TRUE (content.pasteIntoEdit (options));
    EXPECT_TRUE (content.tracks[0].isEquivalentTo (before));

    // Each paste lands right after the target, so the later paste comes first.
    const auto tracks = audioTracks();
    const int target = tracks.indexOf (c);
    ASSERT_EQ (tracks.size(), numTracksBefore + 4);
    EXPECT_EQ (selectionManager->getNumObjectsSelected(), 2);
    EXPECT_TRUE (selectionManager->isSelected (tracks[target + 1]) && selectionManager->isSelected (tracks[target + 2]));

    std::vector<EditItemID> ids;
    EditItemID::findAllIDs (edit->state, ids);
    EXPECT_EQ (std::set<EditItemID> (ids.begin(), ids.end()).size(), ids.size());

    for (int i : { target + 1, target + 3 })
    {
        juce::ValueTree copiedAssignments;

        for (const auto& child : tracks[i]->state)
            if (child.hasType (IDs::PLUGIN) && child.getChildWithName (IDs::MODIFIERASSIGNMENTS).getNumChildren() > 0)
                copiedAssignments = child.getChildWithName (IDs::MODIFIERASSIGNMENTS);

        ASSERT_EQ (copiedAssignments.getNumChildren(), 1);
        EXPECT_EQ (EditItemID::fromProperty (copiedAssignments.getChild (0), IDs::source),
                   EditItemID::fromID (tracks[i]->state.getChildWithName (IDs::MODIFIERS).getChild (0)));
    }
}

TEST_F (ClipboardEdit, TrackPasteGoesAfterTheLastSelectedTrackAndFailsAtTheLimit)
{
    auto* a = addAudioTrack();
    auto* b = addAudioTrack (a);
    auto* c = addAudioTrack (b);

    selectionManager->select (a);
    selectionManager->select (c, true);

    Clipboard::Tracks content;
    content.tracks = { b->state.createCopy() };
    FixedInsertPoint insertPoint (*edit);

    ASSERT_TRUE (content.pasteIntoEdit ({ *edit, insertPoint, a, {}, selectionManager.get() }));
    EXPECT_EQ (audioTracks().indexOf (dynamic_cast<Track*> (selectionManager->getSelectedObject (0))),
               audioTracks().indexOf (c) + 1);

    behaviour.limits.maxNumTracks = getTotalNumTracks (*edit);
    EXPECT_FALSE (content.pasteIntoEdit ({ *edit, insertPoint, a, {}, nullptr }));
}

//==============================================================================
TEST_F (ClipboardEdit, CopiedClipsAreTrimmedToTheRangeWithTheirFades)
{
    auto* track = addAudioTrack();
    auto* clip = dynamic_cast<AudioClipBase*> (addClip (*track, 1.0, 5.0, IDs::AUDIOCLIP));
    ASSERT_NE (clip, nullptr);
    clip->setFadeIn (TimeDuration::fromUnits (1.0));
    clip->setFadeOut (TimeDuration::fromUnits (1.0));

    SelectableList selection;
    selection.add (clip);

    struct Case { double start, end, expectedStart, length, offset, fadeIn, fadeOut; };

    for (auto& c : { Case { 1.5, 3.5, 0.0, 2.0, 0.5, 0.5, 0.0 },
                     Case { 0.0, 0.0, 0.0, 4.0, 0.0, 1.0, 1.0 },
                     Case { 4.5, 9.0, 0.0, 0.5, 3.5, 0.0, 0.5 } })
    {
        Clipboard::Clips content;
        content.copyClipsInRange (selection, { TimePosition::fromUnits (c.start), TimePosition::fromUnits (c.end) }, false);
        ASSERT_EQ (content.clips.size(), 1u);

        auto& state = content.clips[0].state;
        EXPECT_DOUBLE_EQ ((double) state[IDs::start], c.expectedStart);
        EXPECT_DOUBLE_EQ ((double) state[IDs::length], c.length);
        EXPECT_DOUBLE_EQ ((double) state[IDs::offset], c.offset);
        EXPECT_DOUBLE_EQ ((double) state[IDs::fadeIn], c.fadeIn);
        EXPECT_DOUBLE_EQ ((double) state[IDs::fadeOut], c.fadeOut);
        EXPECT_FALSE (content.clips[0].hasBeatPositions);
    }

    Clipboard::Clips none;
    none.copyClipsInRange (selection, { TimePosition::fromUnits (6.0), TimePosition::fromUnits (7.0) }, false);
    EXPECT_TRUE (none.clips.empty());
}

TEST_F (ClipboardEdit, PastedClipsKeepTheirTrackDistanceBeatsAndReferences)
{
    auto* folderTrack = edit->insertNewFolderTrack ({}, nullptr, false).get();
    juce::Array<AudioTrack*> tracks;

    for (int i = 0; i < 4; ++i)
        tracks.add (addAudioTrack (i == 0 ? static_cast<Track*> (folderTrack) : tracks.getLast()));

    auto* first = addClip (*tracks[0], 2.0, 4.0);
    auto* second = addClip (*tracks[2], 3.0, 4.0);
    first->setGroup (second->itemID);

    SelectableList selection;
    selection.add (first);
    selection.add (second);

    Clipboard::Clips content;
    content.copyClipsInRange (selection, {}, false);
    ASSERT_EQ (content.clips.size(), 2u);
    EXPECT_EQ (content.clips[1].trackOffset, 2);
    const auto before = content.clips[0].state.createCopy();

    // At half the tempo the clips keep their beats and last twice as long.
    edit->getTempoSequence().getTempo (0)->set (BeatPosition(), 60.0, 0.0f, false);

    FixedInsertPoint insertPoint (*edit);
    Clipboard::ContentType::PasteOptions options { *edit, insertPoint, folderTrack, TimePosition::fromUnits (10.0), selectionManager.get() };
    options.moveTransportToEnd = true;

    for (int paste = 0; paste < 2; ++paste)
    {
        ASSERT_TRUE (content.pasteIntoEdit (options));

        ASSERT_EQ (selectionManager->getNumObjectsSelected(), 2);
        auto* a = dynamic_cast<Clip*> (selectionManager->getSelectedObject (0));
        auto* b = dynamic_cast<Clip*> (selectionManager->getSelectedObject (1));
        EXPECT_EQ (a->getTrack(), tracks[0]);
        EXPECT_EQ (b->getTrack(), tracks[2]);
        EXPECT_DOUBLE_EQ (a->getPosition().getStart().inUnits(), 10.0);
        EXPECT_DOUBLE_EQ (a->getPosition().getLength().inUnits(), 4.0);
        EXPECT_DOUBLE_EQ (b->getPosition().getStart().inUnits(), 12.0);
        EXPECT_EQ (a->getGroupID(), b->itemID);
        EXPECT_NE (b->itemID, second->itemID);
        EXPECT_DOUBLE_EQ (edit->getTransport().getPosition().inUnits(), 14.0);
    }

    EXPECT_EQ (tracks[0]->getClips().size(), 3);
    EXPECT_TRUE (content.clips[0].state.isEquivalentTo (before));

    std::vector<EditItemID> ids;
    EditItemID::findAllIDs (edit->state, ids);
    std::set<EditItemID> distinct (ids.begin(), ids.end());
    EXPECT_EQ (distinct.size() + 3, ids.size());   // each clip's group id names a clip

    // A clip whose track lies past the last one is skipped; the others are pasted.
    options.targetTrack = tracks[2];
    ASSERT_TRUE (content.pasteIntoEdit (options));
    EXPECT_EQ (tracks[2]->getClips().size(), 4);
}

TEST_F (ClipboardEdit, ClipsCopiedWithAutomationPasteThePointsOfTheirTimeRange)
{
    auto* source = addAudioTrack();
    auto* target = addAudioTrack (source);
    auto* clip = addClip (*source, 2.0, 6.0);

    auto* plugin = source->pluginList[0];
    ASSERT_NE (plugin, nullptr);
    ASSERT_GT (plugin->getNumAutomatableParameters(), 0);
    auto parameter = plugin->getAutomatableParameter (0);

    auto& curve = parameter->getCurve();
    const auto valueAt = [&curve] (double t) { return curve.getValueAt (TimePosition::fromUnits (t)); };

    for (auto [time, value] : { std::pair { 1.0, 0.2f }, { 3.0, 0.8f }, { 5.0, 0.4f }, { 8.0, 1.0f } })
        curve.addPoint (TimePosition::fromUnits (time), value, 0.0f);

    SelectableList selection;
    selection.add (clip);

    Clipboard::Clips withoutAutomation;
    withoutAutomation.copyClipsInRange (selection, {}, false);
    EXPECT_TRUE (withoutAutomation.automation.empty());

    Clipboard::Clips content;
    content.copyClipsInRange (selection, {}, true);
    ASSERT_EQ (content.automation.size(), 1u);

    // The points under the clip, with the curve's values held just inside its ends,
    // relative to the start of the copy.
    const auto& copied = content.automation[0];
    EXPECT_EQ (copied.paramID, parameter->paramID);
    ASSERT_EQ (copied.points.size(), 4);

    struct Expected { double time; float value; };
    const Expected expected[] = { { 0.0001, valueAt (2.0001) }, { 1.0, 0.8f }, { 3.0, 0.4f }, { 3.9999, valueAt (5.9999) } };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (copied.points[i].time.inUnits(), expected[i].time, 1.0e-9);
        EXPECT_FLOAT_EQ (copied.points[i].value, expected[i].value);
    }

    FixedInsertPoint insertPoint (*edit);
    ASSERT_TRUE (content.pasteIntoEdit ({ *edit, insertPoint, target, TimePosition::fromUnits (10.0), selectionManager.get() }));

    auto* pastedPlugin = target->pluginList[0];
    ASSERT_NE (pastedPlugin, nullptr);
    auto& pasted = pastedPlugin->getAutomatableParameterByID (parameter->paramID)->getCurve();
    ASSERT_EQ (pasted.getNumPoints(), 4);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (pasted.getPointTime (i).inUnits(), 10.0 + expected[i].time, 1.0e-9);
        EXPECT_FLOAT_EQ (pasted.getPointValue (i), expected[i].value);
    }

    EXPECT_EQ (curve.getNumPoints(), 4);   // the source keeps its own
}
