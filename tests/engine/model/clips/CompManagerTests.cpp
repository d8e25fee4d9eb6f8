#include "engine/model/clips/CompManager.h"
#include "engine/model/clips/CompManagerRegistry.h"
#include "engine/model/clips/MidiCompManager.h"
#include "engine/model/edit/TempoSequence.h"
#include "tests/engine/model/clips/CompTestEdit.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::CompTestEdit;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    /** A manager over a tree of its own whose takes have fixed lengths (seconds) and
        whose offset is the clip's, as an audio clip's would be. */
    struct FakeCompManager  : public CompManager
    {
        FakeCompManager (MidiClip& c, juce::Array<double> lengths)
            : CompManager (c, juce::ValueTree (IDs::TAKES)), midiClip (c), takeLengths (lengths)
        {
            for (int i = 0; i < lengths.size(); ++i)
                takeListTree.appendChild (juce::ValueTree (IDs::TAKE), nullptr);
        }

        juce::int64 getTakeHashSeed (int i) const override      { return 1000 + i; }
        double getTakeContentLength (int i) const override      { return takeLengths[i]; }
        double getContentOffset() const override                { return getClip().getPosition().getOffset().inUnits(); }
        double getClipLoopLength() const override               { return 3.0; }
        bool isAutoTempoOn() const override                     { return autoTempo; }
        double getSourceBpm() const override                    { return sourceBpm; }
        void triggerCompRender() override                       { ++numRenders; }
        void flattenComp (int, bool) override                   {}

        juce::ValueTree addNewComp() override
        {
            auto comp = createEmptyComp();
            comp.setProperty (IDs::isComp, true, nullptr);
            juce::MidiMessageSequence empty;
            midiClip.addTake (empty, 0);
            takeListTree.appendChild (comp, getUndoManager());
            getClip().setCurrentTake (takeListTree.getNumChildren() - 1);
            return comp;
        }

        /** Appends a comp with sections of (take, end time) and makes it current. */
        juce::ValueTree addComp (std::initializer_list<std::pair<int, double>> sections)
        {
            juce::ValueTree comp (IDs::TAKE);
            comp.setProperty (IDs::isComp, true, nullptr);

            for (auto [take, end] : sections)
                comp.appendChild (juce::ValueTree (IDs::COMPSECTION, { { IDs::takeIndex, take }, { IDs::endTime, end } }), nullptr);

            juce::MidiMessageSequence empty;
            midiClip.addTake (empty, 0);
            takeListTree.appendChild (comp, nullptr);
            getClip().setCurrentTake (takeListTree.getNumChildren() - 1);
            return comp;
        }

        using CompManager::refreshLengthAndRatio;

        MidiClip& midiClip;
        juce::Array<double> takeLengths;
        bool autoTempo = false;
        double sourceBpm = 120.0;
        int numRenders = 0;
    };

    /** Three takes of 4, 6 and 5 seconds on a clip of its own. */
    struct Fixture
    {
        Fixture()
            : clip (edit.addMidiClipWithTakes (3)),
              manager (new FakeCompManager (clip, { 4.0, 6.0, 5.0 }))
        {
            manager->initialise();
        }

        CompTestEdit edit;
        MidiClip& clip;
        juce::ReferenceCountedObjectPtr<FakeCompManager> manager;
    };

    using Sections = std::vector<std::pair<int, double>>;

    Sections sectionsOf (const juce::ValueTree& comp)
    {
        Sections result;

        for (const auto& s : comp)
            result.push_back ({ (int) s[IDs::takeIndex], (double) s[IDs::endTime] });

        return result;
    }
}

//==============================================================================
TEST (CompManager, QueriesReadTakesAndSections)
{
    Fixture f;
    auto& m = *f.manager;

    EXPECT_EQ (m.countNonCompTakes(), 3);
    EXPECT_DOUBLE_EQ (m.getMaxTakeLength(), 6.0);
    EXPECT_EQ (m.getSectionAt (1.0), m.getTakeListTree().getChild (2));   // a real take is its own section
    EXPECT_EQ (m.computeCompHash (1), 1001);
    EXPECT_EQ (m.computeCompHash (7), -1);
    EXPECT_FALSE (m.isTakeAComp (-1));

    auto comp = m.addComp ({ { 0, 1.0 }, { 1, 2.0 }, { 2, 3.0 } });

    EXPECT_EQ (m.countNonCompTakes(), 3);
    EXPECT_TRUE (m.isTakeAComp (3));
    EXPECT_EQ (m.getActiveTakeState(), comp);
    EXPECT_EQ (m.getSectionAt (0.5), comp.getChild (0));
    EXPECT_EQ (m.getSectionAt (1.0), comp.getChild (1));
    EXPECT_FALSE (m.getSectionAt (3.0).isValid());
    EXPECT_EQ (CompManager::getSectionRange (comp.getChild (0)), juce::Range<double> (0.0, 1.0));
    EXPECT_EQ (CompManager::getSectionRange (comp.getChild (2)), juce::Range<double> (2.0, 3.0));

    // A comp before a real take hides the later take from the count.
    m.getTakeListTree().getChild (1).setProperty (IDs::isComp, true, nullptr);
    EXPECT_EQ (m.countNonCompTakes(), 1);
}

TEST (CompManager, CompHashFollowsEverySectionAndTheOffset)
{
    Fixture f;
    auto& m = *f.manager;
    auto comp = m.addComp ({ { 1, 2.0 }, { -1, 6.0 } });

    // From the last section to the first: (6 - 0) x 1000 and -1, then (2 - 6) x 1000 and 1.
    const juce::int64 expected = 1003 ^ 6000 ^ -1 ^ -4000 ^ 1;
    EXPECT_EQ (m.computeCompHash (3), expected);

    comp.getChild (0).setProperty (IDs::takeIndex, 2, nullptr);
    EXPECT_NE (m.computeCompHash (3), expected);
    comp.getChild (0).setProperty (IDs::takeIndex, 1, nullptr);

    comp.getChild (0).setProperty (IDs::endTime, 2.5, nullptr);
    EXPECT_NE (m.computeCompHash (3), expected);
}

TEST (CompManager, FindsTheSectionEdgeUnderARange)
{
    Fixture f;
    auto& m = *f.manager;
    m.addComp ({ { 0, 1.0 }, { 1, 2.0 }, { 2, 3.0 } });

    struct Case { int take; double from, to; int index; bool atStartOfTake; };

    for (auto c : { Case { -1, 1.9, 2.1, 1, false },
                    Case { 1, 1.9, 2.1, 1, false },
                    Case { 2, 1.9, 2.1, 1, true },
                    Case { 0, 1.9, 2.1, -1, false },
                    Case { -1, 0.5, 0.9, -1, false },
                    Case { -1, 0.5, 1.0, -1, false },     // the range's end is not in it
                    Case { 0, 3.0, 3.5, 2, true } })      // past the last section counts as take 0
    {
        bool atStart = false;
        EXPECT_EQ (m.findSectionEdgeInRange (c.take, { c.from, c.to }, atStart), c.index) << c.take << " " << c.from;

        if (c.index >= 0)
        {
            EXPECT_EQ (atStart, c.atStartOfTake) << c.take << " " << c.from;
        }
    }
}

TEST (CompManager, InsertSectionOnARealTakeStartsAnEmptyComp)
{
    Fixture f;
    auto& m = *f.manager;

    auto section = m.insertSection (1, 2.0);

    ASSERT_TRUE (section.isValid());
    EXPECT_EQ (f.clip.getCurrentTake(), 3);
    EXPECT_TRUE (m.isTakeAComp (3));
    EXPECT_EQ (sectionsOf (m.getActiveTakeState()), (Sections { { 1, 2.0 }, { -1, 6.0 } }));

    // New sections go where they keep the order, or last when they end after all others.
    m.insertSection (2, 4.0);
    m.insertSection (0, 1.0);
    f.edit.edit->getUndoManager().beginNewTransaction();
    m.insertSection (2, 7.0);
    EXPECT_EQ (sectionsOf (m.getActiveTakeState()), (Sections { { 0, 1.0 }, { 1, 2.0 }, { 2, 4.0 }, { -1, 6.0 }, { 2, 7.0 } }));

    f.edit.edit->getUndoManager().undo();
    EXPECT_EQ (m.getActiveTakeState().getNumChildren(), 4);
}

TEST (CompManager, SetSectionEndDropsTheSectionsItSweeps)
{
    struct Case { const char* what; double newEnd; Sections expected; };

    for (const auto& c : { Case { "later", 4.5, { { 0, 1.0 }, { 1, 2.0 }, { 2, 4.5 }, { -1, 6.0 } } },
                           Case { "earlier hands the swept take on", 1.5, { { 0, 1.0 }, { 1, 1.5 }, { 0, 4.0 }, { -1, 6.0 } } },
                           Case { "clamped to the takes' end", 100.0, { { 0, 1.0 }, { 1, 2.0 }, { 2, 6.0 } } },
                           Case { "clamped to the start", -5.0, { { 0, 0.0 }, { 0, 4.0 }, { -1, 6.0 } } },
                           Case { "unchanged", 3.0, { { 0, 1.0 }, { 1, 2.0 }, { 2, 3.0 }, { 0, 4.0 }, { -1, 6.0 } } } })
    {
        Fixture f;
        auto comp = f.manager->addComp ({ { 0, 1.0 }, { 1, 2.0 }, { 2, 3.0 }, { 0, 4.0 }, { -1, 6.0 } });

        f.manager->setSectionEnd (comp.getChild (2), c.newEnd);
        EXPECT_EQ (sectionsOf (comp), c.expected) << c.what;
    }
}

TEST (CompManager, ShiftSectionMovesBothEdges)
{
    for (auto [newEnd, expected] : { std::pair { 3.5, Sections { { 0, 1.0 }, { 1, 2.5 }, { 2, 3.5 }, { 0, 4.0 }, { -1, 6.0 } } },
                                     std::pair { 2.5, Sections { { 0, 1.0 }, { 1, 1.5 }, { 2, 2.5 }, { 0, 4.0 }, { -1, 6.0 } } } })
    {
        Fixture f;
        auto comp = f.manager->addComp ({ { 0, 1.0 }, { 1, 2.0 }, { 2, 3.0 }, { 0, 4.0 }, { -1, 6.0 } });

        f.manager->shiftSection (comp.getChild (2), newEnd);
        EXPECT_EQ (sectionsOf (comp), expected) << newEnd;
    }

    Fixture f;
    auto comp = f.manager->addComp ({ { 0, 1.0 }, { -1, 6.0 } });
    f.manager->shiftSection (comp.getChild (0), 2.0);
    EXPECT_EQ (sectionsOf (comp), (Sections { { 0, 2.0 }, { -1, 6.0 } }));
}

TEST (CompManager, DivideSectionAtSplitsTheSectionUnderTheTime)
{
    Fixture f;
    auto comp = f.manager->addComp ({ { 0, 1.0 }, { 2, 3.0 } });

    auto piece = f.manager->divideSectionAt (2.5);

    EXPECT_EQ (piece, comp.getChild (1));
    EXPECT_EQ (sectionsOf (comp), (Sections { { 0, 1.0 }, { 2, 2.5 }, { 2, 3.0 } }));
    EXPECT_FALSE (f.manager->divideSectionAt (5.0).isValid());
}

TEST (CompManager, ClearSectionAtEmptiesRemovesOrMerges)
{
    struct Case { const char* what; Sections before; double time; int take; Sections after; };

    for (const auto& c : { Case { "only section", { { 1, 3.0 } }, 1.0, -1, { { 1, 3.0 } } },
                           Case { "last section", { { 0, 1.0 }, { 1, 2.0 } }, 1.5, -1, { { 0, 1.0 } } },
                           Case { "between sections of its take", { { 0, 1.0 }, { 0, 2.0 }, { 0, 3.0 } }, 1.5, 0, { { 0, 3.0 } } },
                           Case { "before an empty section", { { 0, 1.0 }, { 1, 2.0 }, { -1, 3.0 } }, 1.5, -1, { { 0, 1.0 }, { -1, 3.0 } } },
                           Case { "emptied", { { 0, 1.0 }, { 1, 2.0 }, { 2, 3.0 } }, 1.5, 1, { { 0, 1.0 }, { -1, 2.0 }, { 2, 3.0 } } },
                           Case { "other take named", { { 0, 1.0 }, { 1, 2.0 }, { 2, 3.0 } }, 1.5, 2, { { 0, 1.0 }, { 1, 2.0 }, { 2, 3.0 } } } })
    {
        Fixture f;
        auto comp = f.manager->addComp ({});

        for (auto [take, end] : c.before)
            comp.appendChild (juce::ValueTree (IDs::COMPSECTION, { { IDs::takeIndex, take }, { IDs::endTime, end } }), nullptr);

        f.manager->clearSectionAt (c.time, c.take);
        EXPECT_EQ (sectionsOf (comp), c.after) << c.what;
    }
}

TEST (CompManager, TrimDropsSectionsOutsideTheRangeAndSorts)
{
    Fixture f;
    auto comp = f.manager->addComp ({ { 0, 2.0 }, { 1, 1.0 }, { 2, 8.0 }, { 0, 9.0 } });

    f.manager->trimSectionsToLength();
    EXPECT_EQ (sectionsOf (comp), (Sections { { 1, 1.0 }, { 0, 2.0 }, { 2, 6.0 } }));

    // A looping clip's comp ends at the loop's end.
    f.clip.setLoopRangeBeats ({ BeatPosition(), BeatPosition::fromUnits (4.0) });
    f.manager->trimSectionsToLength();
    EXPECT_EQ (sectionsOf (comp), (Sections { { 1, 1.0 }, { 0, 2.0 }, { 2, 3.0 } }));
}

TEST (CompManager, ChangesRequestOneRenderAfterTheMouseIsReleased)
{
    Fixture f;
    auto& m = *f.manager;
    auto comp = m.addComp ({ { 0, 1.0 }, { 1, 2.0 }, { -1, 6.0 } });
    runDispatchLoopUntil ([&] { return m.numRenders > 0; });
    m.numRenders = 0;

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    for (double end = 1.1; end < 1.8; end += 0.1)
        m.setSectionEnd (comp.getChild (0), end);

    runDispatchLoopUntil ([&] { return m.numRenders > 0; }, 200);
    EXPECT_EQ (m.numRenders, 0);

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return m.numRenders > 0; }));
    runDispatchLoopUntil ([&] { return m.numRenders > 1; }, 100);
    EXPECT_EQ (m.numRenders, 1);
}

TEST (CompManager, ActivateTakeSelectsAndRendersComps)
{
    Fixture f;
    auto& m = *f.manager;
    m.addComp ({ { 0, 1.0 } });
    const auto rendersBefore = m.numRenders;

    m.activateTake (1);
    EXPECT_EQ (f.clip.getCurrentTake(), 1);
    EXPECT_EQ (m.numRenders, rendersBefore);

    m.activateTake (9);
    EXPECT_EQ (f.clip.getCurrentTake(), 1);

    m.activateTake (3);
    EXPECT_EQ (f.clip.getCurrentTake(), 3);
    EXPECT_EQ (m.numRenders, rendersBefore + 1);
}

TEST (CompManager, SectionsFollowTheClipsOffsetAndSpeed)
{
    Fixture f;
    auto comp = f.manager->addComp ({ { 0, 1.0 }, { 1, 3.0 } });

    f.clip.setOffset (TimeDuration::fromUnits (0.5));
    EXPECT_EQ (sectionsOf (comp), (Sections { { 0, 0.5 }, { 1, 2.5 } }));

    f.clip.setOffset (TimeDuration());
    f.clip.setSpeedRatio (2.0);
    EXPECT_DOUBLE_EQ (f.manager->getTimeRatio(), 0.5);
    EXPECT_EQ (sectionsOf (comp), (Sections { { 0, 0.5 }, { 1, 1.5 } }));

    // A clip without takes is not watched.
    f.clip.clearTakes();
    f.clip.setOffset (TimeDuration::fromUnits (1.0));
    EXPECT_EQ (sectionsOf (comp), (Sections { { 0, 0.5 }, { 1, 1.5 } }));
}

TEST (CompManager, AutoTempoRatioComesFromTheEditTempo)
{
    Fixture f;
    auto& m = *f.manager;
    m.autoTempo = true;

    struct Case { double sourceBpm, ratio; };

    for (auto c : { Case { 60.0, 0.5 }, Case { 240.0, 2.0 }, Case { 0.0, 1.0 } })
    {
        m.sourceBpm = c.sourceBpm;
        EXPECT_DOUBLE_EQ (m.refreshLengthAndRatio(), c.ratio) << c.sourceBpm;
        EXPECT_FALSE (m.doesTempoVary());
    }

    // A tempo change before the longest take ends (6 s = beat 12 at 120 bpm).
    f.edit.edit->getTempoSequence().insertTempo (BeatPosition::fromUnits (8.0), 90.0, 0.0f, nullptr);
    m.refreshLengthAndRatio();
    EXPECT_TRUE (m.doesTempoVary());
}

TEST (CompManager, RegistryHandsOutOneManagerPerClip)
{
    CompTestEdit edit;
    auto& registry = edit.engine.getCompManagerRegistry();
    auto& clip = edit.addMidiClipWithTakes (2);

    auto first = CompManagerRegistry::getOrCreate (registry, clip);
    ASSERT_NE (first, nullptr);
    EXPECT_NE (dynamic_cast<MidiCompManager*> (first.get()), nullptr);
    EXPECT_EQ (first->getTakeListTree(), clip.state.getChildWithName (IDs::COMPS));
    EXPECT_EQ (CompManagerRegistry::getOrCreate (registry, clip), first);
    EXPECT_EQ (&clip.getCompManager(), first.get());

    auto* step = edit.addClip (0.0, 2.0, IDs::STEPCLIP);
    ASSERT_NE (step, nullptr);
    EXPECT_EQ (CompManagerRegistry::getOrCreate (registry, *step), nullptr);

    // Once the clip lets its comp state go, the manager goes with the last reference.
    auto* raw = first.get();
    first = nullptr;
    clip.clearTakes();
    EXPECT_FALSE (registry.getManagers().contains (raw));
}
