#include "engine/model/clips/CompManager.h"

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/CompManagerRegistry.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TempoSetting.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/ValueTreeAllEventListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quellmark::engine
{
    namespace
    {
        double getEndTime (const juce::ValueTree& section)
        {
            return static_cast<double> (section[IDs::endTime]);
        }

        int getTakeIndex (const juce::ValueTree& section)
        {
            return static_cast<int> (section[IDs::takeIndex]);
        }

        bool isSection (const juce::ValueTree& v)
        {
            return v.hasType (IDs::COMPSECTION);
        }

        struct EndTimeComparator
        {
            static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
            {
                const auto ea = getEndTime (a), eb = getEndTime (b);
                return ea < eb ? -1 : (eb < ea ? 1 : 0);
            }
        };
    }

    //==============================================================================
    /** Coalesces the changes of the takes tree into one render request, held back while
        a mouse button is down so that a drag asks only once, after the release. */
    struct CompManager::RenderTrigger  : public juce::Timer,
                                         public ValueTreeAllEventListener
    {
        RenderTrigger (CompManager& m)
            : owner (m), tree (m.takeListTree)
        {
            tree.addListener (this);
        }

        ~RenderTrigger() override
        {
            tree.removeListener (this);
            stopTimer();
        }

        void valueTreeChanged() override
        {
            startTimer (10);
        }

        void timerCallback() override
        {
            const auto mods = juce::ModifierKeys::currentModifiers;

            if (mods.isLeftButtonDown() || mods.isRightButtonDown() || mods.isMiddleButtonDown())
                return;

            stopTimer();

            if (owner.clipRef != nullptr)
                owner.triggerCompRender();
        }

        CompManager& owner;
        juce::ValueTree tree;
    };

    //==============================================================================
    CompManager::CompManager (Clip& c, const juce::ValueTree& takesTree)
        : takeListTree (takesTree),
          clip (c),
          clipState (c.state),
          clipRef (&c),
          registry (c.edit.engine.getCompManagerRegistry())
    {
        JUCE_ASSERT_MESSAGE_THREAD
        registry.add (*this);
        changeTrigger = std::make_unique<RenderTrigger> (*this);
        laidOutOffset = clip.getPosition().getOffset().inUnits();
    }

    CompManager::~CompManager()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        takeListTree.removeListener (this);
        clipState.removeListener (this);
        registry.remove (*this);
        changeTrigger.reset();
    }

    void CompManager::initialise()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        refreshLengthAndRatio();
        renderedTakeIndex = clip.getCurrentTake();
        activateTake (renderedTakeIndex);
        renderedHash = computeCompHash (renderedTakeIndex);
        laidOutOffset = getContentOffset();
        laidOutTimeRatio = timeRatio;

        takeListTree.addListener (this);
        updateClipStateListener();
    }

    juce::UndoManager* CompManager::getUndoManager() const
    {
        return &clip.edit.getUndoManager();
    }

    void CompManager::updateClipStateListener()
    {
        clipState.removeListener (this);

        if (clip.hasAnyTakes())
            clipState.addListener (this);
    }

    //==============================================================================
    juce::ValueTree CompManager::getActiveTakeState() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        return takeListTree.getChild (clip.getCurrentTake());
    }

    bool CompManager::isTakeAComp (int takeIndex) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        return readIsCompProperty (takeListTree.getChild (takeIndex));
    }

    bool CompManager::readIsCompProperty (const juce::ValueTree& v)
    {
        return static_cast<bool> (v[IDs::isComp]);
    }

    int CompManager::countNonCompTakes() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto num = takeListTree.getNumChildren();

        for (int i = 0; i < num; ++i)
            if (readIsCompProperty (takeListTree.getChild (i)))
                return i;

        return num;
    }

    juce::ValueTree CompManager::getSectionAt (double time) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto take = getActiveTakeState();

        if (! readIsCompProperty (take))
            return take;

        for (const auto& section : take)
            if (isSection (section) && getEndTime (section) > time)
                return section;

        return {};
    }

    juce::Range<double> CompManager::getSectionRange (const juce::ValueTree& section)
    {
        const auto parent = section.getParent();
        const auto previous = parent.getChild (parent.indexOf (section) - 1);
        const auto start = previous.isValid() ? getEndTime (previous) : 0.0;
        return { start, juce::jmax (start, getEndTime (section)) };
    }

    int CompManager::findSectionEdgeInRange (int takeIndex, juce::Range<double> range, bool& isStartOfTake) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto take = getActiveTakeState();
        const auto num = take.getNumChildren();

        for (int i = 0; i < num; ++i)
        {
            const auto section = take.getChild (i);
            const auto next = take.getChild (i + 1);
            const auto end = getEndTime (section);
            const auto thisTake = getTakeIndex (section);
            const auto nextTake = next.isValid() ? getTakeIndex (next) : 0;

            if (range.getStart() <= end && end < range.getEnd()
                 && (takeIndex == -1 || takeIndex == thisTake || takeIndex == nextTake))
            {
                isStartOfTake = takeIndex == nextTake;
                return i;
            }
        }

        return -1;
    }

    juce::int64 CompManager::computeCompHash (int takeIndex) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto take = takeListTree.getChild (takeIndex);

        if (! take.isValid())
            return -1;

        auto hash = getTakeHashSeed (takeIndex);
        auto previousEnd = -getContentOffset();

        for (int i = take.getNumChildren(); --i >= 0;)
        {
            const auto section = take.getChild (i);

            if (! isSection (section))
                continue;

            const auto end = getEndTime (section);
            hash ^= static_cast<juce::int64> ((end - previousEnd) * 1000.0)
                      ^ static_cast<juce::int64> (getTakeIndex (section));
            previousEnd = end;
        }

        return hash;
    }

    juce::Range<double> CompManager::getCompRange() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto offset = getContentOffset();
        const auto lo = -offset;
        const auto length = clip.isLooping() ? getClipLoopLength() : timeRatio * maxTakeLength;
        const auto hi = juce::jmax (lo, juce::jmax (length, 0.0) - offset);
        return { lo, hi };
    }

    //==============================================================================
    juce::ValueTree CompManager::insertSection (int takeIndex, double endTime)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (! readIsCompProperty (getActiveTakeState()))
            addNewComp();

        auto take = getActiveTakeState();

        if (! readIsCompProperty (take))
            return {};

        // Sections stay sorted by end time: a section ending after all others goes last.
        int insertIndex = 0;

        for (const auto& section : take)
        {
            if (getEndTime (section) > endTime)
                break;

            ++insertIndex;
        }

        juce::ValueTree section (IDs::COMPSECTION);
        section.setProperty (IDs::takeIndex, takeIndex, nullptr);
        section.setProperty (IDs::endTime, endTime, nullptr);
        take.addChild (section, insertIndex, getUndoManager());
        return section;
    }

    void CompManager::setSectionEnd (juce::ValueTree section, double newEndTime)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto t = getCompRange().clipValue (newEndTime);
        const auto oldEnd = getEndTime (section);

        if (t == oldEnd)
            return;

        dropSweptSections ({ juce::jmin (t, oldEnd), juce::jmax (t, oldEnd) }, section);
        section.setProperty (IDs::endTime, t, getUndoManager());
    }

    void CompManager::dropSweptSections (juce::Range<double> range, const juce::ValueTree& sectionToKeep)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto take = getActiveTakeState();
        const auto keptEnd = getEndTime (sectionToKeep);
        auto* um = getUndoManager();

        for (int i = take.getNumChildren(); --i >= 0;)
        {
            auto section = take.getChild (i);
            const auto end = getEndTime (section);

            if (end >= range.getStart() && end <= range.getEnd() && section != sectionToKeep)
            {
                if (end < keptEnd)
                    take.getChild (i + 1).setProperty (IDs::takeIndex, section[IDs::takeIndex], um);

                take.removeChild (i, um);
            }

            if (end < range.getStart())
                break;
        }
    }

    void CompManager::shiftSection (juce::ValueTree section, double newEndTime)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto t = getCompRange().clipValue (newEndTime);
        const auto delta = t - getEndTime (section);
        auto parent = section.getParent();
        auto previous = parent.getChild (parent.indexOf (section) - 1);

        if (! previous.isValid())
        {
            setSectionEnd (section, t);
            return;
        }

        const auto previousNewEnd = getEndTime (previous) + delta;

        if (delta > 0.0)
        {
            setSectionEnd (section, t);

            if (previous.getParent().isValid())
                setSectionEnd (previous, previousNewEnd);
        }
        else
        {
            setSectionEnd (previous, previousNewEnd);

            if (section.getParent().isValid())
                setSectionEnd (section, t);
        }
    }

    juce::ValueTree CompManager::divideSectionAt (double time)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto section = getSectionAt (time);

        if (! isSection (section))
            return {};

        auto parent = section.getParent();
        auto copy = section.createCopy();
        copy.setProperty (IDs::endTime, time, nullptr);
        parent.addChild (copy, parent.indexOf (section), getUndoManager());
        return copy;
    }

    void CompManager::clearSectionAt (double time, int takeIndex)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto section = getSectionAt (time);

        if (! isSection (section))
            return;

        const auto take = getTakeIndex (section);

        if (takeIndex != -1 && takeIndex != take)
            return;

        auto parent = section.getParent();
        const auto index = parent.indexOf (section);
        auto previous = parent.getChild (index - 1);
        auto next = parent.getChild (index + 1);
        auto* um = getUndoManager();

        if (next.isValid())
        {
            if (previous.isValid() && getTakeIndex (previous) == take && getTakeIndex (next) == take)
            {
                parent.removeChild (section, um);
                parent.removeChild (previous, um);
            }
            else if (getTakeIndex (next) == -1)
            {
                parent.removeChild (section, um);
            }
            else
            {
                section.setProperty (IDs::takeIndex, -1, um);
            }
        }
        else if (previous.isValid())
        {
            parent.removeChild (section, um);
        }
        else
        {
            return;
        }

        clip.changed();
    }

    void CompManager::trimSectionsToLength()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto take = getActiveTakeState();
        const auto range = getCompRange();

        if (! (range.getLength() > 0.0))
            return;

        auto* um = getUndoManager();

        for (int i = take.getNumChildren(); --i >= 0;)
        {
            const auto sectionRange = getSectionRange (take.getChild (i));

            if (! (sectionRange.getStart() < range.getEnd() && sectionRange.getEnd() > range.getStart()))
                take.removeChild (i, um);
        }

        auto last = take.getChild (take.getNumChildren() - 1);

        if (last.isValid() && getEndTime (last) > range.getEnd())
            last.setProperty (IDs::endTime, range.getEnd(), um);

        EndTimeComparator comparator;
        take.sort (comparator, um, false);
    }

    void CompManager::activateTake (int takeIndex)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (! juce::isPositiveAndBelow (takeIndex, takeListTree.getNumChildren()))
            return;

        if (takeIndex != clip.getCurrentTake())
            clip.setCurrentTake (takeIndex);

        if (isTakeAComp (takeIndex))
            triggerCompRender();
    }

    //==============================================================================
    juce::ValueTree CompManager::createEmptyComp() const
    {
        juce::ValueTree section (IDs::COMPSECTION);
        section.setProperty (IDs::takeIndex, -1, nullptr);
        section.setProperty (IDs::endTime, maxTakeLength, nullptr);

        juce::ValueTree take (IDs::TAKE);
        take.appendChild (section, nullptr);
        return take;
    }

    double CompManager::refreshLengthAndRatio()
    {
        tempoVaries = false;
        maxTakeLength = 0.0;

        for (int i = countNonCompTakes(); --i >= 0;)
            maxTakeLength = juce::jmax (maxTakeLength, getTakeContentLength (i));

        double ratio = 1.0;

        if (isAutoTempoOn())
        {
            auto& tempoSequence = clip.edit.getTempoSequence();
            const auto clipStart = clip.getPosition().getStart();
            auto* tempoAtStart = tempoSequence.getTempoAt (clipStart);
            auto* tempoAtEnd = tempoSequence.getTempoAt (clipStart + TimeDuration::fromUnits (maxTakeLength - getContentOffset()));
            tempoVaries = tempoAtStart != tempoAtEnd;

            // An unknown source tempo would give an infinite ratio: play such takes as they are.
            const auto sourceBpm = getSourceBpm();

            if (tempoAtStart != nullptr && sourceBpm > 0.0)
                ratio = tempoAtStart->bpm.get() / sourceBpm;
        }
        else
        {
            ratio = juce::jmax (0.001, clip.getSpeedRatio());
        }

        timeRatio = 1.0 / ratio;
        return timeRatio;
    }

    void CompManager::rescaleCompSections()
    {
        const auto offset = getContentOffset();
        const auto ratio = timeRatio;

        if (offset == laidOutOffset && ratio == laidOutTimeRatio)
            return;

        const auto shift = laidOutOffset - offset;
        const auto scale = ratio / laidOutTimeRatio;

        for (int i = countNonCompTakes(); i < takeListTree.getNumChildren(); ++i)
        {
            for (auto section : takeListTree.getChild (i))
            {
                if (! isSection (section))
                    continue;

                const auto end = getEndTime (section);
                const auto newEnd = scale == 1.0 ? end + shift
                                                 : (end - shift) * scale + shift;
                section.setProperty (IDs::endTime, newEnd, nullptr);
            }
        }

        laidOutOffset = offset;
        laidOutTimeRatio = ratio;
        triggerCompRender();
    }

    //==============================================================================
    void CompManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (tree != clipState || clipRef == nullptr || ! clip.hasAnyTakes())
            return;

        static const juce::Identifier watched[] =
        {
            IDs::start, IDs::length, IDs::offset, IDs::loopStart, IDs::loopLength,
            IDs::loopStartBeats, IDs::loopLengthBeats, IDs::transpose, IDs::pitchChange,
            IDs::elastiqueMode, IDs::elastiqueOptions, IDs::autoPitch, IDs::autoTempo,
            IDs::warpTime, IDs::speed
        };

        if (std::find (std::begin (watched), std::end (watched), property) == std::end (watched))
            return;

        discardCachedSequences();
        refreshLengthAndRatio();
        rescaleCompSections();
        triggerCompRender();
    }

    void CompManager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
    {
        takesChildrenChanged (parent);
    }

    void CompManager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
    {
        takesChildrenChanged (parent);
    }

    void CompManager::takesChildrenChanged (juce::ValueTree& parent)
    {
        if (parent != takeListTree || clipRef == nullptr)
            return;

        refreshLengthAndRatio();
        rescaleCompSections();
        updateClipStateListener();
    }
}
