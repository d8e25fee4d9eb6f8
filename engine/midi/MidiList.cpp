#include "engine/midi/MidiList.h"

#include "engine/midi/SelectedMidiEvents.h"
#include "engine/model/edit/ValueTreeObjectList.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

#include <algorithm>
#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        // What differs between the three kinds of event.
        const juce::Identifier& eventTreeType (const MidiNote*)              { return IDs::NOTE; }
        const juce::Identifier& eventTreeType (const MidiControllerEvent*)   { return IDs::CONTROL; }
        const juce::Identifier& eventTreeType (const MidiSysexEvent*)        { return IDs::SYSEX; }

        double sortBeatOf (const MidiNote& n)               { return n.getStartBeat().inUnits(); }
        double sortBeatOf (const MidiControllerEvent& e)    { return e.getBeatPosition().inUnits(); }
        double sortBeatOf (const MidiSysexEvent& e)         { return e.getMessage().getTimeStamp(); }

        // Brings an event in step with a changed property; true when its beat changed.
        bool refreshProperty (MidiNote& n, const juce::Identifier& property)
        {
            n.readState();
            return property == IDs::b;
        }

        bool refreshProperty (MidiControllerEvent& e, const juce::Identifier& property)
        {
            e.readState();
            return property == IDs::b;
        }

        bool refreshProperty (MidiSysexEvent& e, const juce::Identifier& property)
        {
            if (property == IDs::time)
            {
                e.updateBeatFromState();
                return true;
            }

            if (property == IDs::data)
                e.readState();

            return false;
        }

        // A deleted event must not stay selected anywhere.
        template <typename EventType>
        void removeFromAllSelections (EventType* e)
        {
            for (auto* manager : SelectionManager::getAllSelectionManagers())
                for (auto* selected : manager->getSelectedObjects())
                    if (auto* events = dynamic_cast<SelectedMidiEvents*> (selected))
                        events->removeSelectedEvent (e);
        }

        // Numbers read from XML arrive as text; ints and doubles are restored in place.
        void convertToInt (juce::ValueTree& v, const juce::Identifier& property)
        {
            const auto value = v.getProperty (property);

            if (value.isString())
                v.setProperty (property, value.toString().getIntValue(), nullptr);
        }

        void convertToDouble (juce::ValueTree& v, const juce::Identifier& property)
        {
            const auto value = v.getProperty (property);

            if (value.isString())
                v.setProperty (property, value.toString().getDoubleValue(), nullptr);
        }

        // Rounds halves to even, as the ramp writer expects.
        int roundHalfToEven (double x)
        {
            return (int) std::nearbyint (x);
        }
    }

    //==============================================================================
    template <typename EventType>
    class MidiList::EventList  : public ValueTreeObjectList<EventType>
    {
    public:
        explicit EventList (const juce::ValueTree& parentTree)
            : ValueTreeObjectList<EventType> (parentTree)
        {
            this->rebuildObjects();
        }

        ~EventList() override
        {
            // The whole list goes (its clip or take is removed, also by an undo): no
            // selection may keep one of its events.
            for (auto* e : this->objects)
                removeFromAllSelections (e);

            this->freeObjects();
        }

        // From the back: the event just appended is found at once.
        EventType* getEventFor (const juce::ValueTree& v) const
        {
            for (int i = this->objects.size(); --i >= 0;)
                if (auto* e = this->objects.getUnchecked (i); e->state == v)
                    return e;

            return nullptr;
        }

        const juce::Array<EventType*>& getSortedList()
        {
            const juce::ScopedLock sl (lock);

            if (dirty)
            {
                dirty = false;
                sorted = this->objects;
                std::sort (sorted.begin(), sorted.end(),
                           [] (const EventType* a, const EventType* b) { return sortBeatOf (*a) < sortBeatOf (*b); });
            }

            return sorted;
        }

        //==============================================================================
        bool isSuitableType (const juce::ValueTree& v) const override
        {
            return v.hasType (eventTreeType (static_cast<const EventType*> (nullptr)));
        }

        EventType* createNewObject (const juce::ValueTree& v) override
        {
            return std::make_unique<EventType> (v).release();
        }

        void deleteObject (EventType* e) override
        {
            std::unique_ptr<EventType> deleter (e);
        }

        void newObjectAdded (EventType*) override   { markDirty(); }
        void objectRemoved (EventType* e) override
        {
            removeFromAllSelections (e);
            markDirty();
        }
        void objectOrderChanged() override          { markDirty(); }

        void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property) override
        {
            // Only an event of this kind can be one of ours: the others are not searched for.
            if (! isSuitableType (v))
                return;

            if (auto* e = getEventFor (v))
                if (refreshProperty (*e, property))
                    markDirty();
        }

    private:
        juce::Array<EventType*> sorted;
        bool dirty = true;
        juce::CriticalSection lock;

        void markDirty()
        {
            const juce::ScopedLock sl (lock);
            dirty = true;
        }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EventList)
    };

    //==============================================================================
    MidiList::MidiList()
        : state (IDs::SEQUENCE)
    {
        state.setProperty (IDs::ver, 1, nullptr);
        initialise (nullptr);
    }

    MidiList::MidiList (const juce::ValueTree& v, juce::UndoManager* um)
        : state (v)
    {
        jassert (state.hasType (IDs::SEQUENCE));
        state.setProperty (IDs::ver, 1, um);
        convertTextProperties (state);
        initialise (um);
    }

    MidiList::~MidiList()
    {
        sysexList.reset();
        controllerList.reset();
        noteList.reset();
    }

    juce::ValueTree MidiList::createMidiList()
    {
        return juce::ValueTree (IDs::SEQUENCE, { { IDs::ver, 1 }, { IDs::channelNumber, 1 } });
    }

    void MidiList::initialise (juce::UndoManager* um)
    {
        CRASH_TRACER

        midiChannel.referTo (state, IDs::channelNumber, um, MidiChannel());
        isComposite.referTo (state, IDs::isComp, um, false);

        noteList = std::make_unique<EventList<MidiNote>> (state);
        controllerList = std::make_unique<EventList<MidiControllerEvent>> (state);
        sysexList = std::make_unique<EventList<MidiSysexEvent>> (state);
    }

    //==============================================================================
    const juce::Array<MidiNote*>& MidiList::getNotes() const                        { return noteList->getSortedList(); }
    const juce::Array<MidiControllerEvent*>& MidiList::getControllerEvents() const  { return controllerList->getSortedList(); }
    const juce::Array<MidiSysexEvent*>& MidiList::getSysexEvents() const            { return sysexList->getSortedList(); }

    bool MidiList::isEmpty() const
    {
        return noteList->objects.isEmpty() && controllerList->objects.isEmpty() && sysexList->objects.isEmpty();
    }

    MidiNote* MidiList::findNoteForState (const juce::ValueTree& v) const
    {
        for (auto* n : getNotes())
            if (n->state == v)
                return n;

        return nullptr;
    }

    juce::Range<int> MidiList::getPitchRange() const
    {
        const auto& notes = getNotes();

        if (notes.isEmpty())
            return {};

        int lowest = 127, highest = 0;

        for (auto* n : notes)
        {
            lowest = juce::jmin (lowest, n->getNoteNumber());
            highest = juce::jmax (highest, n->getNoteNumber());
        }

        return { lowest, highest };
    }

    BeatPosition MidiList::getFirstBeatPosition() const
    {
        // An empty list reports the longest edit's length, so that taking the minimum
        // over several lists ignores it.
        double first = 172800.0;

        if (auto* n = getNotes().getFirst())                    first = juce::jmin (first, n->getStartBeat().inUnits());
        if (auto* e = getControllerEvents().getFirst())         first = juce::jmin (first, e->getBeatPosition().inUnits());
        if (auto* s = getSysexEvents().getFirst())              first = juce::jmin (first, s->getBeatPosition().inUnits());

        return BeatPosition::fromUnits (first);
    }

    BeatPosition MidiList::getLastBeatPosition() const
    {
        double last = 0.0;

        if (auto* n = getNotes().getLast())                     last = juce::jmax (last, n->getEndBeat().inUnits());
        if (auto* e = getControllerEvents().getLast())          last = juce::jmax (last, e->getBeatPosition().inUnits());
        if (auto* s = getSysexEvents().getLast())               last = juce::jmax (last, s->getBeatPosition().inUnits());

        return BeatPosition::fromUnits (last);
    }

    MidiControllerEvent* MidiList::findControllerAtOrBefore (BeatPosition beat, int controllerType) const
    {
        const auto& events = getControllerEvents();

        for (int i = events.size(); --i >= 0;)
        {
            auto* e = events.getUnchecked (i);

            if (e->getBeatPosition() <= beat && e->getType() == controllerType)
                return e;
        }

        return nullptr;
    }

    //==============================================================================
    void MidiList::removeChild (const juce::ValueTree& v, juce::UndoManager* um)
    {
        state.removeChild (v, um);
    }

    template <typename EventType>
    EventType* MidiList::appendEvent (EventList<EventType>& eventList, const juce::ValueTree& v, juce::UndoManager* um)
    {
        state.appendChild (v, um);
        return eventList.getEventFor (v);
    }

    MidiNote* MidiList::addNote (int pitch, BeatPosition startBeat, BeatDuration lengthInBeats,
                                 int velocity, int colourIndex, juce::UndoManager* um)
    {
        return appendEvent (*noteList, MidiNote::createNote (pitch, startBeat, lengthInBeats, velocity, colourIndex), um);
    }

    MidiNote* MidiList::addNoteCopy (const MidiNote& note, juce::UndoManager* um)
    {
        return appendEvent (*noteList, note.state.createCopy(), um);
    }

    MidiControllerEvent* MidiList::addControllerEvent (BeatPosition beat, int controllerType, int controllerValue, juce::UndoManager* um)
    {
        return appendEvent (*controllerList, MidiControllerEvent::createControllerEvent (beat, controllerType, controllerValue), um);
    }

    MidiControllerEvent* MidiList::addControllerEvent (BeatPosition beat, int controllerType, int controllerValue,
                                                       int metadata, juce::UndoManager* um)
    {
        return appendEvent (*controllerList, MidiControllerEvent::createControllerEvent (beat, controllerType, controllerValue, metadata), um);
    }

    MidiControllerEvent* MidiList::addControllerEventCopy (const MidiControllerEvent& e, juce::UndoManager* um)
    {
        return appendEvent (*controllerList, e.state.createCopy(), um);
    }

    MidiSysexEvent* MidiList::addSysexEvent (const juce::MidiMessage& message, BeatPosition beat, juce::UndoManager* um)
    {
        return appendEvent (*sysexList, MidiSysexEvent::createSysexEvent (message, beat), um);
    }

    void MidiList::removeNote (MidiNote& n, juce::UndoManager* um)                       { removeChild (n.state, um); }
    void MidiList::removeControllerEvent (MidiControllerEvent& e, juce::UndoManager* um) { removeChild (e.state, um); }
    void MidiList::removeSysexEvent (MidiSysexEvent& e, juce::UndoManager* um)           { removeChild (e.state, um); }

    //==============================================================================
    void MidiList::clear (juce::UndoManager* um)
    {
        state.removeAllChildren (um);
        importName = {};
    }

    void MidiList::copyFrom (const MidiList& other)
    {
        if (&other == this)
            return;

        state.removeAllChildren (nullptr);
        importName = {};

        if (! other.state.isValid())
            state.removeAllProperties (nullptr);
        else if (other.state != state)
            state.copyPropertiesFrom (other.state, nullptr);

        addFrom (other, nullptr);
    }

    void MidiList::addFrom (const MidiList& other, juce::UndoManager* um)
    {
        if (&other == this)
            return;

        for (const auto& child : other.state)
            state.appendChild (child.createCopy(), um);
    }

    void MidiList::moveAllBeatPositions (BeatDuration delta, juce::UndoManager* um)
    {
        if (delta == BeatDuration())
            return;

        // The setters mark the sorted arrays dirty, so walk copies of them.
        const auto notes = getNotes();
        const auto controllers = getControllerEvents();
        const auto sysexes = getSysexEvents();

        for (auto* n : notes)
            n->setStartAndLength (n->getStartBeat() + delta, n->getLengthBeats(), um);

        for (auto* e : controllers)
            e->setBeatPosition (e->getBeatPosition() + delta, um);

        for (auto* s : sysexes)
            s->setBeatPosition (s->getBeatPosition() + delta, um);
    }

    void MidiList::trimToRange (BeatPosition firstBeat, BeatPosition lastBeat, juce::UndoManager* um)
    {
        juce::Array<juce::ValueTree> toRemove;
        const auto first = firstBeat.inUnits(), last = lastBeat.inUnits();

        for (auto* n : juce::Array<MidiNote*> (getNotes()))
        {
            const auto start = n->getStartBeat().inUnits();
            const auto end = n->getEndBeat().inUnits();

            if (start >= last - 0.0001 || end <= first + 0.0001)
            {
                toRemove.add (n->state);
            }
            else if (start < first || end > last)
            {
                const auto newStart = juce::jmax (start, first);
                n->setStartAndLength (BeatPosition::fromUnits (newStart),
                                      BeatDuration::fromUnits (juce::jmin (end, last) - newStart), um);
            }
        }

        for (auto* e : getControllerEvents())
            if (e->getBeatPosition() < firstBeat || e->getBeatPosition() >= lastBeat)
                toRemove.add (e->state);

        for (auto* s : getSysexEvents())
            if (s->getBeatPosition() < firstBeat || s->getBeatPosition() >= lastBeat)
                toRemove.add (s->state);

        for (auto& v : toRemove)
            removeChild (v, um);
    }

    void MidiList::removeControllersInRange (int controllerType, BeatPosition start, BeatPosition end, juce::UndoManager* um)
    {
        juce::Array<juce::ValueTree> toRemove;

        for (auto* e : getControllerEvents())
            if (e->getType() == controllerType && start <= e->getBeatPosition() && e->getBeatPosition() < end)
                toRemove.add (e->state);

        for (auto& v : toRemove)
            removeChild (v, um);
    }

    void MidiList::insertControllerRamp (int controllerType, int startValue, int endValue,
                                         BeatRange range, BeatDuration interval, juce::UndoManager* um)
    {
        const auto s = range.getStart().inUnits();
        const auto e = range.getEnd().inUnits();
        const auto span = e - s;

        if (span == 0.0)
        {
            addControllerEvent (range.getStart(), controllerType, startValue, um);
            addControllerEvent (range.getEnd(), controllerType, endValue, um);
            return;
        }

        auto valueSteps = std::abs (endValue - startValue);

        if (controllerType != MidiControllerEvent::pitchWheelType)
            valueSteps >>= 7;

        auto step = interval.inUnits();

        // Without a usable interval only the value steps limit the density.
        const int intervalSteps = step > 0.0 ? roundHalfToEven (juce::jmin (span / step, 1.0e6))
                                             : juce::jmax (valueSteps, 2);
        int count;

        if (intervalSteps < 2)
        {
            count = 2;
            step = span / 2.0;
        }
        else
        {
            count = juce::jmin (juce::jmax (valueSteps, 2), intervalSteps);

            if (count != intervalSteps)
                step = span / count;
        }

        double lastBeatWritten = s;

        for (int i = 0; i < count; ++i)
        {
            const auto x = s + i * step;
            const auto value = roundHalfToEven ((x - s) * (endValue - startValue) / span + startValue);
            addControllerEvent (BeatPosition::fromUnits (x), controllerType, value, um);
            lastBeatWritten = x;
        }

        if (e > lastBeatWritten)
            addControllerEvent (range.getEnd(), controllerType, endValue, um);
    }

    //==============================================================================
    void MidiList::convertTextProperties (juce::ValueTree& v)
    {
        if (v.hasType (IDs::NOTE))
        {
            convertToInt (v, IDs::p);
            convertToInt (v, IDs::v);
            convertToInt (v, IDs::c);
            convertToDouble (v, IDs::b);
            convertToDouble (v, IDs::l);
        }
        else if (v.hasType (IDs::CONTROL))
        {
            convertToDouble (v, IDs::b);
            convertToInt (v, IDs::type);
            convertToInt (v, IDs::val);
            convertToInt (v, IDs::metadata);
        }
        else if (v.hasType (IDs::PITCHBEND) || v.hasType (IDs::PRESSURE) || v.hasType (IDs::TIMBRE))
        {
            convertToDouble (v, IDs::b);
            convertToDouble (v, IDs::v);
        }

        for (auto child : v)
            convertTextProperties (child);
    }
}
