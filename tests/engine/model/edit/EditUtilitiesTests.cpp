#include "engine/model/edit/EditUtilities.h"

#include "engine/model/automation/MacroParameterList.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/CollectionClip.h"
#include "engine/model/clips/ContainerClip.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/ChordTrack.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    juce::ValueTree namedTrack (const juce::Identifier& type, const juce::String& name)
    {
        juce::ValueTree v (type);
        v.setProperty (IDs::name, name, nullptr);
        return v;
    }

    // A, then folder F holding B and C, then D, after the fixed tracks.
    struct EditQueriesTests  : public ::testing::Test
    {
        EditQueriesTests()
        {
            juce::ValueTree state (IDs::EDIT);
            auto folder = namedTrack (IDs::FOLDERTRACK, "F");
            folder.appendChild (namedTrack (IDs::TRACK, "B"), nullptr);
            folder.appendChild (namedTrack (IDs::TRACK, "C"), nullptr);

            state.appendChild (namedTrack (IDs::TRACK, "A"), nullptr);
            state.appendChild (folder, nullptr);
            state.appendChild (namedTrack (IDs::TRACK, "D"), nullptr);

            edit = testEngine.createEdit (state);
        }

        Track& track (const juce::String& name)
        {
            for (auto t : getAllTracks (*edit))
                if (t->getName() == name)
                    return *t;

            throw std::runtime_error ("no track " + name.toStdString());
        }

        AudioTrack& audioTrack (const juce::String& name)     { return dynamic_cast<AudioTrack&> (track (name)); }

        static juce::String names (const juce::Array<Track*>& tracks)
        {
            juce::StringArray s;

            for (auto t : tracks)
                s.add (t->getName());

            return s.joinIntoString (" ");
        }

        Clip* addClip (const juce::String& trackName, double start, double end)
        {
            return insertNewClip (audioTrack (trackName), TrackItem::Type::midi, "clip",
                                  TimeRange (TimePosition::fromUnits (start), TimePosition::fromUnits (end)));
        }

        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit;
    };
}

TEST_F (EditQueriesTests, TracksAreWalkedDepthFirst)
{
    EXPECT_EQ (names (getAllTracks (*edit)), "Arranger Chord Marker Tempo Master A F B C D");
    EXPECT_EQ (getTotalNumTracks (*edit), 10);

    int visited = 0;
    edit->visitAllTracksRecursive ([&] (Track& t) { ++visited; return t.getName() != "F"; });
    EXPECT_EQ (visited, 7);

    juce::Array<Track*> topLevel;
    edit->visitAllTracks ([&] (Track& t) { topLevel.add (&t); return true; }, false);
    EXPECT_EQ (names (topLevel), "Arranger Chord Marker Tempo Master A F D");
}

TEST_F (EditQueriesTests, TracksAreFoundByIdStateAndIdentity)
{
    auto& a = track ("A");
    auto& d = track ("D");

    EXPECT_EQ (findTrackForID (*edit, d.itemID), &d);
    EXPECT_EQ (findTrackForID (*edit, EditItemID::fromRawID (999999)), nullptr);

    EXPECT_EQ (names (findTracksForIDs (*edit, { d.itemID, a.itemID, d.itemID, EditItemID::fromRawID (999999) })), "A D");

    EXPECT_EQ (findTrackForState (*edit, track ("B").state), &track ("B"));
    EXPECT_EQ (findTrackForState (*edit, track ("B").state.createCopy()), nullptr);

    EXPECT_TRUE (containsTrack (*edit, track ("C")));

    EXPECT_EQ (getClipTracks (*edit).size(), 7);    // every kind but the folder and the master track
}

TEST_F (EditQueriesTests, ClipsAreFoundAndVisitedUntilTheVisitorStops)
{
    auto first = addClip ("A", 0.0, 10.0);
    auto nested = addClip ("C", 2.0, 12.5);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (nested, nullptr);

    EXPECT_EQ (edit->findClipForID (nested->itemID), nested);
    EXPECT_EQ (edit->findClipForID (EditItemID::fromRawID (999999)), nullptr);
    EXPECT_EQ (findClipForState (*edit, nested->state), nested);
    EXPECT_EQ (findClipForState (*edit, nested->state.createCopy()), nullptr);
    EXPECT_NEAR (edit->getLength().inUnits(), 12.5, 1.0e-9);

    int visited = 0;
    edit->visitAllTrackItems ([&] (TrackItem&) { ++visited; return false; });
    EXPECT_EQ (visited, 1);

    Clip::Ptr held (nested);
    EXPECT_TRUE (containsClip (*edit, *held));

    auto c = track ("C").state;
    c.getParent().removeChild (c, nullptr);
    EXPECT_FALSE (containsClip (*edit, *held));
}

TEST_F (EditQueriesTests, PluginsAndAutomatableItemsComeTracksFirstMasterVolumeLast)
{
    Plugin* masterVolume = edit->getMasterVolumePlugin().get();
    auto& a = track ("A");
    a.pluginList.addDefaultTrackPlugins (false);
    Plugin* volume = a.pluginList.findFirstVolumeAndPanPlugin();
    ASSERT_NE (volume, nullptr);

    auto plugins = getAllPlugins (*edit, true);
    ASSERT_GE (plugins.size(), 3);
    EXPECT_TRUE (plugins.contains (volume));
    EXPECT_EQ (plugins.getLast(), masterVolume);
    EXPECT_FALSE (getAllPlugins (*edit, false).contains (masterVolume));

    auto items = getAllAutomatableEditItems (*edit);
    ASSERT_GE (items.size(), 3);
    EXPECT_EQ (items.getFirst(), &edit->getGlobalMacros().getMacroParameterList());
    EXPECT_EQ (items.getLast(), static_cast<AutomatableEditItem*> (masterVolume));
    EXPECT_LT (items.indexOf (&a.getMacroParameterList()), items.indexOf (volume));
}

TEST_F (EditQueriesTests, ClipsInsideAContainerClipAreFoundOneLevelDeep)
{
    auto container = dynamic_cast<ContainerClip*> (insertNewClip (audioTrack ("A"), TrackItem::Type::container, "outer",
                                                                  TimeRange (TimePosition(), TimePosition::fromUnits (8.0))));
    ASSERT_NE (container, nullptr);

    auto inner = insertNewClip (*container, TrackItem::Type::midi, "inner", TimeRange (TimePosition(), TimePosition::fromUnits (1.0)));
    auto nestedContainer = dynamic_cast<ContainerClip*> (insertNewClip (*container, TrackItem::Type::container, "nested",
                                                                        TimeRange (TimePosition::fromUnits (2.0), TimePosition::fromUnits (4.0))));
    ASSERT_NE (inner, nullptr);
    ASSERT_NE (nestedContainer, nullptr);

    auto deep = insertNewClip (*nestedContainer, TrackItem::Type::midi, "deep", TimeRange (TimePosition(), TimePosition::fromUnits (1.0)));
    ASSERT_NE (deep, nullptr);

    EXPECT_EQ (getContainerClips (audioTrack ("A")), juce::Array<ContainerClip*> { container });
    EXPECT_EQ (edit->findClipForID (inner->itemID), inner);
    EXPECT_EQ (edit->findClipForID (deep->itemID), nullptr);
    EXPECT_TRUE (containsClip (*edit, *inner));
    EXPECT_FALSE (containsClip (*edit, *deep));

    juce::StringArray visited;
    edit->visitAllTrackItems ([&] (TrackItem& item)
                              {
                                  if (item.getTrack() == &track ("A") || getClipsInside (*container).contains (dynamic_cast<Clip*> (&item)))
                                      visited.add (item.getName());

                                  return true;
                              });
    EXPECT_EQ (visited.joinIntoString (" "), "outer inner nested");
}

TEST_F (EditQueriesTests, TimeRangesOfItemsMergePerTrackWhereTheyTouch)
{
    struct Case { std::vector<std::tuple<const char*, double, double>> clips; const char* sections; };

    const Case cases[] = {
        { { { "A", 0.0, 1.0 }, { "A", 1.00005, 2.0 } },                    "A 0-2" },
        { { { "A", 0.0, 1.0 }, { "A", 1.001, 2.0 } },                      "A 0-1, A 1.001-2" },
        { { { "A", 0.0, 1.0 }, { "D", 0.0, 1.0 } },                        "A 0-1, D 0-1" },
        { { { "A", 0.0, 1.0 }, { "A", 3.0, 4.0 }, { "A", 0.9, 3.1 } },     "A 0-3.1, A 3-4" },
    };

    for (auto& c : cases)
    {
        juce::Array<TrackItem*> items;
        juce::Array<Clip::Ptr> made;

        for (auto& [trackName, start, end] : c.clips)
        {
            auto clip = addClip (trackName, start, end);
            made.add (clip);
            items.add (clip);
        }

        juce::StringArray sections;

        for (auto& s : getTrackTimeSections (items))
            sections.add (s.track->getName() + " " + juce::String (s.range.getStart().inUnits())
                            + "-" + juce::String (s.range.getEnd().inUnits()));

        EXPECT_EQ (sections.joinIntoString (", "), c.sections);

        for (auto clip : made)
            clip->state.getParent().removeChild (clip->state, nullptr);
    }
}

TEST (EditQueriesFixedTracks, OfTwoTracksOfAKindTheFirstIsTheEditsOwn)
{
    quellmark::testing::TestEngine testEngine;
    juce::ValueTree state (IDs::EDIT);
    auto first = namedTrack (IDs::CHORDTRACK, "one");
    state.appendChild (first, nullptr);
    state.appendChild (namedTrack (IDs::CHORDTRACK, "two"), nullptr);

    auto edit = testEngine.createEdit (state);

    ASSERT_NE (edit->getChordTrack(), nullptr);
    EXPECT_EQ (edit->getChordTrack()->state, first);
    EXPECT_EQ (first[IDs::name].toString(), "Chord");
    EXPECT_EQ (first.getSibling (1)[IDs::name].toString(), "two");
}

TEST_F (EditQueriesTests, TrackBitSetsFollowTheDepthFirstOrder)
{
    auto& a = track ("A");
    auto& c = track ("C");

    const auto bits = tracksToBitSet ({ &c, &a });
    EXPECT_EQ (bits.toString (2), "100100000");   // A is track 5, C track 8
    EXPECT_EQ (names (bitSetToTracks (*edit, bits)), "A C");

    EXPECT_TRUE (tracksToBitSet ({}).isZero());
    EXPECT_TRUE (tracksToBitSet ({ nullptr, &a }).isZero());

    juce::BigInteger pastTheEnd;
    pastTheEnd.setBit (9);
    pastTheEnd.setBit (40);
    const auto tracks = bitSetToTracks (*edit, pastTheEnd);
    ASSERT_EQ (tracks.size(), 2);
    EXPECT_EQ (tracks[0], &track ("D"));
    EXPECT_EQ (tracks[1], nullptr);
}

TEST_F (EditQueriesTests, TrackOutputsComeFromAudioTracksAndFoldersThatProcess)
{
    EXPECT_EQ (getFirstAudioTrack (*edit), &audioTrack ("A"));
    EXPECT_EQ (findTrackOutput (track ("A")), &audioTrack ("A").getOutput());
    EXPECT_EQ (findTrackOutput (*edit->getChordTrack()), nullptr);

    auto& folder = track ("F");
    EXPECT_EQ (findTrackOutput (folder), nullptr);     // no plugins: nothing to send

    folder.pluginList.addDefaultTrackPlugins (false);
    ASSERT_GT (folder.pluginList.getPlugins().size(), 0);
    EXPECT_EQ (findTrackOutput (folder), &audioTrack ("B").getOutput());

    const auto lists = getAllMacroParameterLists (*edit);
    EXPECT_EQ (lists.getFirst(), &edit->getGlobalMacros().getMacroParameterList());
    EXPECT_TRUE (lists.contains (&folder.getMacroParameterList()));
}

TEST_F (EditQueriesTests, ACopiedClipGetsFreshIdsOnTheSameTrackAndCanBeUndone)
{
    auto original = addClip ("B", 1.0, 3.0);
    ASSERT_NE (original, nullptr);
    edit->getUndoManager().beginNewTransaction();

    auto copy = copyClipOnSameTrack (*original);
    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy->itemID, original->itemID);
    EXPECT_EQ (copy->getClipTrack(), original->getClipTrack());
    EXPECT_EQ (copy->getPosition().time, original->getPosition().time);
    EXPECT_EQ (edit->findClipForID (copy->itemID), copy.get());

    edit->getUndoManager().undo();
    EXPECT_EQ (edit->findClipForID (copy->itemID), nullptr);
}

TEST_F (EditQueriesTests, SelectionsGiveTheirTimeRangeAndClipsWithCollectionsOpened)
{
    auto early = addClip ("A", 1.0, 3.0);
    auto late = addClip ("B", 2.0, 5.0);
    auto other = addClip ("D", 0.5, 0.75);
    ASSERT_TRUE (early != nullptr && late != nullptr && other != nullptr);

    SelectableList selection;
    selection.add (&track ("A"));
    EXPECT_EQ (getTimeRangeOfSelectedItems (selection), TimeRange());

    selection.add (late);
    selection.add (early);
    EXPECT_EQ (getTimeRangeOfSelectedItems (selection), TimeRange (TimePosition::fromUnits (1.0), TimePosition::fromUnits (5.0)));

    CollectionClip::Ptr collection (new CollectionClip (track ("A")));
    collection->addClip (early);
    collection->addClip (other);

    SelectableList withCollection;
    withCollection.add (late);
    withCollection.add (collection.get());
    withCollection.add (early);
    withCollection.add (&track ("A"));

    const auto clips = getClipsOfSelectionIncludingCollections (withCollection);
    EXPECT_EQ (clips.getItems(), (juce::Array<Selectable*> { late, early, other }));
}

TEST_F (EditQueriesTests, SplittingASelectionReturnsTheRightHandPartsOfClipsHoldingTheTime)
{
    auto spanning = addClip ("A", 0.0, 10.0);
    auto startingThere = addClip ("B", 4.0, 8.0);
    auto container = dynamic_cast<ContainerClip*> (insertNewClip (audioTrack ("D"), TrackItem::Type::container, "outer",
                                                                  TimeRange (TimePosition(), TimePosition::fromUnits (8.0))));
    ASSERT_TRUE (spanning != nullptr && startingThere != nullptr && container != nullptr);
    auto inner = insertNewClip (*container, TrackItem::Type::midi, "inner", TimeRange (TimePosition(), TimePosition::fromUnits (6.0)));
    ASSERT_NE (inner, nullptr);

    SelectableList selection;
    selection.add (inner);
    selection.add (startingThere);
    selection.add (spanning);

    const auto parts = splitClipsAt (selection, TimePosition::fromUnits (4.0));
    ASSERT_EQ (parts.size(), 1);
    auto right = dynamic_cast<Clip*> (parts[0]);
    ASSERT_NE (right, nullptr);
    EXPECT_NE (right, spanning);
    EXPECT_EQ (right->getClipTrack(), spanning->getClipTrack());
    EXPECT_EQ (right->getPosition().time, TimeRange (TimePosition::fromUnits (4.0), TimePosition::fromUnits (10.0)));
    EXPECT_EQ (spanning->getPosition().time.getEnd(), TimePosition::fromUnits (4.0));
    EXPECT_EQ (startingThere->getPosition().time.getStart(), TimePosition::fromUnits (4.0));
    EXPECT_EQ (inner->getPosition().time.getEnd(), TimePosition::fromUnits (6.0));
}

TEST_F (EditQueriesTests, MacroElementsAndModifierSourcesFollowTheEditThenTracksThenPlugins)
{
    auto& a = track ("A");
    a.pluginList.addDefaultTrackPlugins (false);
    Plugin* volume = a.pluginList.findFirstVolumeAndPanPlugin();
    ASSERT_NE (volume, nullptr);

    const auto elements = getAllMacroParameterElements (*edit);
    const auto allTracks = getAllTracks (*edit);
    ASSERT_EQ (elements.size(), 1 + allTracks.size() + getAllPlugins (*edit, false).size());
    EXPECT_EQ (elements.getFirst(), &edit->getGlobalMacros());
    EXPECT_EQ (elements[1], static_cast<MacroParameterElement*> (allTracks.getFirst()));
    EXPECT_EQ (elements[allTracks.size()], static_cast<MacroParameterElement*> (allTracks.getLast()));
    EXPECT_GT (elements.indexOf (volume), allTracks.size());

    const auto addMacro = [this] (MacroParameterElement& owner)
    {
        juce::ValueTree macro (IDs::MACROPARAMETER);
        edit->createNewItemID().writeID (macro, nullptr);
        owner.getMacroParameterList().state.appendChild (macro, nullptr);
        return owner.getMacroParameters().getLast();
    };

    auto onPlugin = addMacro (*volume);
    auto onTrack = addMacro (a);
    auto global = addMacro (edit->getGlobalMacros());
    ASSERT_TRUE (onPlugin != nullptr && onTrack != nullptr && global != nullptr);

    EXPECT_EQ (getAllModifierSources (*edit),
               (juce::Array<AutomatableParameter::ModifierSource*> { global.get(), onTrack.get(), onPlugin.get() }));
}
