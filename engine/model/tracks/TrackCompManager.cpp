#include "engine/model/tracks/TrackCompManager.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/PropertyStorage.h"

#include <limits>
#include <optional>

namespace quellmark::engine
{
    namespace
    {
        // The shortest a section may be made by dragging its end, in seconds or beats.
        constexpr double minimumSectionLength = 0.01;

        double getCrossfadeSeconds (Edit& edit)
        {
            return static_cast<double> (edit.engine.getPropertyStorage().getSetting (SettingID::compCrossfadeMs, 20)) / 1000.0;
        }
    }

    //==============================================================================
    TrackCompManager::TrackCompManager (Edit& e)
        : edit (e)
    {
    }

    TrackCompManager::~TrackCompManager()
    {
        list.reset();
    }

    void TrackCompManager::initialise (const juce::ValueTree& trackCompsState)
    {
        jassert (trackCompsState.hasType (IDs::TRACKCOMPS));

        list.reset();
        state = trackCompsState;
        list = std::make_unique<TrackCompList> (edit, state);
    }

    juce::StringArray TrackCompManager::getCompNames() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        juce::StringArray names;
        int index = 0;

        for (const auto& child : state)
        {
            if (! child.hasType (IDs::TRACKCOMP))
                continue;

            auto compName = child[IDs::name].toString();
            names.add (compName.isNotEmpty() ? compName : TRANS ("Comp Group") + " " + juce::String (index));
            ++index;
        }

        return names;
    }

    juce::String TrackCompManager::getCompName (int index) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (index == -1)
            return "<" + TRANS ("None") + ">";

        auto names = getCompNames();

        if (juce::isPositiveAndBelow (index, names.size()))
            return names[index];

        return TRANS ("Comp Group") + " " + juce::String (index);
    }

    void TrackCompManager::setCompName (int index, const juce::String& newName)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        int compIndex = 0;

        for (auto child : state)
        {
            if (! child.hasType (IDs::TRACKCOMP))
                continue;

            if (compIndex++ == index)
            {
                child.setProperty (IDs::name, newName, &edit.getUndoManager());
                return;
            }
        }
    }

    int TrackCompManager::getNumTrackComps() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        return list != nullptr ? list->objects.size() : 0;
    }

    TrackCompManager::TrackComp* TrackCompManager::getTrackComp (int index) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        return list != nullptr ? list->objects[index] : nullptr;
    }

    //==============================================================================
    TrackCompManager::CompSection::CompSection (const juce::ValueTree& v)
        : state (v)
    {
        updateFrom (IDs::track);
        updateFrom (IDs::end);
    }

    TrackCompManager::CompSection::~CompSection() = default;

    void TrackCompManager::CompSection::updateFrom (const juce::Identifier& property)
    {
        if (property == IDs::track)
            trackID = EditItemID::fromProperty (state, IDs::track);
        else if (property == IDs::end)
            end = static_cast<double> (state[IDs::end]);
    }

    void TrackCompManager::CompSection::setTrack (juce::ValueTree sectionState, EditItemID id, juce::UndoManager* um)
    {
        sectionState.setProperty (IDs::track, id.toVar(), um);
    }

    //==============================================================================
    TrackCompManager::TrackComp::TrackComp (Edit& e, const juce::ValueTree& v)
        : ValueTreeObjectList<CompSection> (v), edit (e), state (v)
    {
        auto* um = &edit.getUndoManager();
        name.referTo (state, IDs::name, um);
        timeFormat.referTo (state, IDs::timecodeFormat, um, TimeFormat::seconds);
        includedColour.referTo (state, IDs::includedColour, um, juce::Colour (0xff008000));
        excludedColour.referTo (state, IDs::excludedColour, um, juce::Colour (0xffff0000));

        rebuildObjects();
    }

    TrackCompManager::TrackComp::~TrackComp()
    {
        notifyListenersOfDeletion();
        freeObjects();
    }

    juce::String TrackCompManager::TrackComp::getSelectableDescription()
    {
        return TRANS ("Track Comp Group");
    }

    juce::UndoManager* TrackCompManager::TrackComp::getUndoManager() const
    {
        return &edit.getUndoManager();
    }

    TimePosition TrackCompManager::TrackComp::toSeconds (double position) const
    {
        if (timeFormat.get() == TimeFormat::beats)
            return edit.getTempoSequence().toTime (BeatPosition::fromUnits (position));

        return TimePosition::fromUnits (position);
    }

    int TrackCompManager::TrackComp::indexOfSection (const CompSection* section) const
    {
        return objects.indexOf (const_cast<CompSection*> (section));
    }

    juce::Array<TrackCompManager::TrackComp::SectionWithTime>
    TrackCompManager::TrackComp::getSectionsForTrack (const Track* track) const
    {
        juce::Array<SectionWithTime> result;
        double start = 0.0;

        for (auto* section : objects)
        {
            if (track == nullptr || section->trackID == track->itemID)
                result.add ({ section, start, std::max (start, section->end) });

            start = section->end;
        }

        return result;
    }

    juce::Array<TimeRange> TrackCompManager::TrackComp::getNonMuteTimes (const Track& track, double crossfadeSeconds) const
    {
        const double halfFade = crossfadeSeconds / 2.0;

        // Kept as plain numbers: Range never holds an end before its start, which the
        // cut below briefly needs.
        struct Span { double start, end; };
        juce::Array<Span> spans;

        for (auto& s : getSectionsForTrack (&track))
            spans.add ({ toSeconds (s.start).inUnits() - halfFade, toSeconds (s.end).inUnits() + halfFade });

        for (int i = 0; i < spans.size() - 1; ++i)
        {
            auto& current = spans.getReference (i);
            auto& next = spans.getReference (i + 1);

            if (next.start < current.end)
            {
                const double middle = (current.end + next.start) / 2.0;
                current.end = middle;
                current.start = std::min (current.start, middle);
                next.start = middle;
                next.end = std::max (next.end, middle);
            }
        }

        juce::Array<TimeRange> result;

        for (auto& s : spans)
            result.add ({ TimePosition::fromUnits (s.start), TimePosition::fromUnits (s.end) });

        return result;
    }

    juce::Array<TimeRange> TrackCompManager::TrackComp::getMuteTimes (const juce::Array<TimeRange>& nonMuteTimes)
    {
        juce::Array<TimeRange> result;
        auto current = TimePosition();

        if (! nonMuteTimes.isEmpty())
            current = std::min (current, nonMuteTimes.getReference (0).getStart());

        for (auto& r : nonMuteTimes)
        {
            result.add ({ current, r.getStart() });
            current = r.getEnd();
        }

        result.add ({ current, TimePosition::fromUnits (std::numeric_limits<double>::max()) });
        return result;
    }

    TimeRange TrackCompManager::TrackComp::getTimeRange() const
    {
        const auto halfFade = TimeDuration::fromUnits (getCrossfadeSeconds (edit) / 2.0);
        std::optional<TimeRange> total;

        for (auto& s : getSectionsForTrack (nullptr))
        {
            if (! s.section->trackID.isValid())
                continue;

            auto range = TimeRange (toSeconds (s.start) - halfFade, toSeconds (s.end) + halfFade);
            total = total.has_value() ? total->getUnionWith (range) : range;
        }

        return total.value_or (TimeRange());
    }

    TrackCompManager::CompSection* TrackCompManager::TrackComp::insertSection (EditItemID trackID, double endPosition)
    {
        juce::ValueTree section (IDs::COMPSECTION);
        section.setProperty (IDs::track, trackID.toVar(), nullptr);
        section.setProperty (IDs::end, endPosition, nullptr);
        state.appendChild (section, getUndoManager());

        struct EndComparator
        {
            static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
            {
                const double endA = a[IDs::end], endB = b[IDs::end];
                return endA < endB ? -1 : (endB < endA ? 1 : 0);
            }
        };

        EndComparator comparator;
        state.sort (comparator, getUndoManager(), false);

        for (auto* s : objects)
            if (s->state == section)
                return s;

        jassertfalse;
        return nullptr;
    }

    TrackCompManager::CompSection* TrackCompManager::TrackComp::addSection (const Track* track, double endPosition)
    {
        return insertSection (track != nullptr ? track->itemID : EditItemID(), endPosition);
    }

    TrackCompManager::CompSection* TrackCompManager::TrackComp::splitSectionAt (double position)
    {
        EditItemID trackID;

        for (auto& s : getSectionsForTrack (nullptr))
        {
            if (s.start <= position && position < s.end)
            {
                trackID = s.section->trackID;
                break;
            }
        }

        return insertSection (trackID, position);
    }

    int TrackCompManager::TrackComp::removeSectionsWithinRange (juce::Range<double> range, CompSection* sectionToKeep)
    {
        auto sections = getSectionsForTrack (nullptr);
        juce::Array<juce::ValueTree> toRemove;

        for (int i = sections.size(); --i >= 0;)
        {
            auto& s = sections.getReference (i);

            if (s.section != sectionToKeep
                && ((s.start >= range.getStart() && s.end <= range.getEnd()) || s.section->end < s.start))
                toRemove.add (s.section->state);

            if (s.start < range.getStart())
                break;
        }

        for (auto& v : toRemove)
            state.removeChild (v, getUndoManager());

        return toRemove.size();
    }

    void TrackCompManager::TrackComp::moveSection (CompSection* section, double distance)
    {
        jassert (section != nullptr);
        const int index = indexOfSection (section);

        if (index < 0 || distance == 0.0)
            return;

        const bool wasFirst = index == 0;

        if (wasFirst && distance <= 0.0)
            return;

        const double oldStart = wasFirst ? 0.0 : objects.getUnchecked (index - 1)->end;
        const double oldEnd = std::max (section->end, oldStart);

        double newStart = oldStart + distance;
        double newEnd = std::max (oldEnd + distance, newStart);

        if (newStart < 0.0)
        {
            newEnd = std::max (newEnd - newStart, 0.0);
            newStart = 0.0;
        }

        if (newStart == oldStart && newEnd == oldEnd)
            return;

        removeSectionsWithinRange ({ std::min (oldStart, newStart), std::max (oldEnd, newEnd) }, section);

        if (auto newIndex = indexOfSection (section); newIndex > 0)
            objects.getUnchecked (newIndex - 1)->state.setProperty (IDs::end, newStart, getUndoManager());

        section->state.setProperty (IDs::end, newEnd, getUndoManager());

        // Silence fills the space the first section moved away from.
        if (wasFirst)
            insertSection ({}, distance);
    }

    void TrackCompManager::TrackComp::moveSectionEnd (CompSection* section, double newEnd)
    {
        jassert (section != nullptr);
        const int index = indexOfSection (section);

        if (index < 0)
            return;

        const double start = index == 0 ? 0.0 : objects.getUnchecked (index - 1)->end;
        const double oldEnd = section->end;
        auto* um = getUndoManager();

        if (newEnd >= std::max (oldEnd, start))
        {
            removeSectionsWithinRange ({ std::min (newEnd, start), newEnd }, section);
            section->state.setProperty (IDs::end, newEnd, um);
        }
        else if (newEnd - std::min (newEnd, start) >= minimumSectionLength)
        {
            section->state.setProperty (IDs::end, newEnd, um);
        }
        else
        {
            section->state.setProperty (IDs::end, start + minimumSectionLength, um);
        }
    }

    void TrackCompManager::TrackComp::removeSection (CompSection* section)
    {
        jassert (section != nullptr);
        const int index = indexOfSection (section);

        if (index < 0)
            return;

        auto* um = getUndoManager();

        if (auto* next = objects[index + 1])
        {
            if (next->trackID.isValid())
                CompSection::setTrack (section->state, {}, um);
            else
                state.removeChild (section->state, um);

            return;
        }

        if (index == 0)
            return;

        auto sectionState = section->state;

        if (auto* previous = objects.getUnchecked (index - 1); ! previous->trackID.isValid())
            state.removeChild (previous->state, um);

        state.removeChild (sectionState, um);
    }

    void TrackCompManager::TrackComp::convertSectionTimes (TimeFormat oldFormat, TimeFormat newFormat)
    {
        if (oldFormat == newFormat)
            return;

        auto& tempo = edit.getTempoSequence();
        auto* um = getUndoManager();

        for (auto* s : juce::Array<CompSection*> (objects))
        {
            const double converted = oldFormat == TimeFormat::beats
                                       ? tempo.toTime (BeatPosition::fromUnits (s->end)).inUnits()
                                       : tempo.toBeats (TimePosition::fromUnits (s->end)).inUnits();

            s->state.setProperty (IDs::end, converted, um);
        }
    }

    bool TrackCompManager::TrackComp::isSuitableType (const juce::ValueTree& v) const
    {
        return v.hasType (IDs::COMPSECTION);
    }

    TrackCompManager::CompSection* TrackCompManager::TrackComp::createNewObject (const juce::ValueTree& v)
    {
        CompSection::Ptr section (new CompSection (v));
        section->incReferenceCount();   // released in deleteObject
        return section.get();
    }

    void TrackCompManager::TrackComp::deleteObject (CompSection* section)
    {
        jassert (section != nullptr);
        section->decReferenceCount();
    }

    void TrackCompManager::TrackComp::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
    {
        if (v.getParent() != state || ! v.hasType (IDs::COMPSECTION))
            return;

        for (auto* s : objects)
            if (s->state == v)
                s->updateFrom (property);
    }

    //==============================================================================
    TrackCompManager::TrackCompList::TrackCompList (Edit& e, const juce::ValueTree& v)
        : ValueTreeObjectList<TrackComp> (v), edit (e)
    {
        rebuildObjects();
    }

    TrackCompManager::TrackCompList::~TrackCompList()
    {
        freeObjects();
    }

    bool TrackCompManager::TrackCompList::isSuitableType (const juce::ValueTree& v) const
    {
        return v.hasType (IDs::TRACKCOMP);
    }

    TrackCompManager::TrackComp* TrackCompManager::TrackCompList::createNewObject (const juce::ValueTree& v)
    {
        TrackComp::Ptr comp (new TrackComp (edit, v));
        comp->incReferenceCount();      // released in deleteObject
        return comp.get();
    }

    void TrackCompManager::TrackCompList::deleteObject (TrackComp* comp)
    {
        jassert (comp != nullptr);
        comp->decReferenceCount();
    }
}
