#pragma once

#include "engine/selection/Selectable.h"
#include "engine/utilities/Time.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace quellmark::engine
{
    class Edit;
    class MidiClip;
    class MidiControllerEvent;
    class MidiNote;
    class MidiSysexEvent;
    class SelectionManager;
    struct TimecodeSnapType;

    /**
        The selected MIDI events of a MIDI editor: notes, sysex events or controller
        events across the editor's clips, selected in a SelectionManager as one item.

        Only one kind of event is selected at a time: selecting an event of one kind
        ends the selection of the other two. Every selected event belongs to one of the
        clips; two event objects on the same tree count as the same event. The object
        leaves every selection manager as soon as it holds no event.

        It also performs the edits that apply to the whole selection: moving, stretching
        and transposing, nudging to the snap grid, and moving the controller data that
        lies under moved notes.

        Message thread only.
    */
    class SelectedMidiEvents  : public Selectable,
                                public juce::ChangeBroadcaster,
                                private SelectableListener
    {
    public:
        explicit SelectedMidiEvents (juce::Array<MidiClip*> clips);
        ~SelectedMidiEvents() override;

        juce::String getSelectableDescription() override;
        void selectionStatusChanged (bool isNowSelected) override;

        /** The edit of the first clip; there must be one. */
        Edit& getEdit() const;

        /** The first clip whose current MIDI list holds this very event object, or null. */
        MidiClip* clipForEvent (const MidiNote*) const;
        MidiClip* clipForEvent (const MidiSysexEvent*) const;
        MidiClip* clipForEvent (const MidiControllerEvent*) const;

        /** Adds an event (without addToSelection, replacing the events of its kind);
            a null event only empties. The other two kinds are deselected. */
        void addSelectedEvent (MidiNote*, bool addToSelection);
        void addSelectedEvent (MidiSysexEvent*, bool addToSelection);
        void addSelectedEvent (MidiControllerEvent*, bool addToSelection);

        void removeSelectedEvent (MidiNote*);
        void removeSelectedEvent (MidiSysexEvent*);
        void removeSelectedEvent (MidiControllerEvent*);

        /** Selects the events and makes this object the manager's selection (or takes
            it out of every manager when nothing is left selected). */
        void setSelected (SelectionManager*, const juce::Array<MidiNote*>&, bool addToSelection);
        void setSelected (SelectionManager*, const juce::Array<MidiSysexEvent*>&, bool addToSelection, bool keepOtherKinds);
        void setSelected (SelectionManager*, const juce::Array<MidiControllerEvent*>&, bool addToSelection, bool keepOtherKinds);

        /** True when a manager holds this object and the event is among its selected events. */
        bool isSelected (const MidiNote*) const;
        bool isSelected (const MidiSysexEvent*) const;
        bool isSelected (const MidiControllerEvent*) const;

        /** Moves the selected events by startDelta, lengthens the selected notes by
            lengthDelta and transposes them by noteDelta semitones. The controller data
            under the moved span moves with them. */
        void moveEvents (TimeDuration startDelta, TimeDuration lengthDelta, int noteDelta);

        /** Moves the selected notes so that the first lands on the previous (negative
            direction) or next (positive) grid line of the snap type, and transposes
            them by the semitones. */
        void nudge (TimecodeSnapType, int leftRightDirection, int semitones);

        /** Replaces the clips, dropping the selected events that no clip holds any more. */
        void setClips (const juce::Array<MidiClip*>&);

        /** Moves every controller event of each clip whose time lies in start <= time < end
            by beatDelta (with leaveCopies, a copy stays at the old place), then removes the
            other events in the destination span, except the spared ones. */
        static void moveControllerData (const juce::Array<MidiClip*>&,
                                        const juce::Array<MidiControllerEvent*>* eventsToSpare,
                                        BeatDuration beatDelta, TimePosition start, TimePosition end,
                                        bool leaveCopies);

        //==============================================================================
        juce::Array<MidiClip*> clips;
        juce::Array<MidiNote*> selectedNotes;
        juce::Array<MidiSysexEvent*> selectedSysex;
        juce::Array<MidiControllerEvent*> selectedControllers;

        /** When set and returning true, moving or nudging notes also moves the controller
            events in their time span. */
        std::function<bool()> shouldControllersFollowNotes;

    private:
        template <typename EventType> juce::Array<EventType*>& selectedOfKind();
        template <typename EventType> const juce::Array<EventType*>& selectedOfKind() const;
        template <typename EventType> MidiClip* findClip (const EventType*) const;
        template <typename EventType> void addEvent (EventType*, bool addToSelection);
        template <typename EventType> void removeEvent (EventType*);
        template <typename EventType> void selectEvents (SelectionManager*, const juce::Array<EventType*>&,
                                                         bool addToSelection, bool keepOtherKinds);
        template <typename EventType> bool isEventSelected (const EventType*) const;
        template <typename EventType> void dropIfNotInClips();

        bool anySelected() const;
        bool controllersFollowNotes() const;
        void notify();

        // The clips are watched so that one deleted (also by an undo) leaves the
        // selection with its events before any pointer to it could be followed.
        juce::Array<MidiClip*> watchedClips;
        void watchClips();
        void selectableObjectChanged (Selectable*) override {}
        void selectableObjectAboutToBeDeleted (Selectable*) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectedMidiEvents)
    };
}
