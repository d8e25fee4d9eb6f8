#include "engine/selection/ClipboardMidiEvents.h"
#include "engine/midi/MidiControllerEvent.h"
#include "engine/midi/MidiList.h"
#include "engine/midi/MidiNote.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"

#include <memory>
#include <vector>

namespace quellmark::engine
{
    namespace
    {
        juce::Array<juce::ValueTree> deepCopies (const juce::Array<juce::ValueTree>& states)
        {
            juce::Array<juce::ValueTree> copies;

            for (auto& s : states)
                copies.add (s.createCopy());

            return copies;
        }

        // Whether a beat of the clip's content may take a paste: inside the clip, or
        // inside its loop for a looping clip.
        bool acceptsInsertionBeat (MidiClip& clip, double x)
        {
            auto& sequence = clip.edit.getTempoSequence();
            const auto pos = clip.getPosition();
            const auto offsetBeats = pos.getOffset().inUnits() * sequence.getBpmAt (pos.getStart()) / 60.0;

            if (clip.isLooping())
            {
                const auto d = x - (offsetBeats + clip.getLoopStartBeats().inUnits());
                return d >= 0.0 && d < clip.getLoopLengthBeats().inUnits() - 0.001;
            }

            const auto d = x - offsetBeats;
            return d >= 0.0 && d < clip.getLengthInBeats().inUnits() - 0.001;
        }

        double getCursorBeat (MidiClip& clip, TimePosition cursor)
        {
            auto b = clip.getContentBeatAtTime (cursor).inUnits();

            if (clip.isLooping())
                b += clip.getLoopStartBeats().inUnits();

            return b;
        }

        double latestEnd (const juce::Array<MidiNote*>& notes)
        {
            double end = 0.0;

            for (auto* n : notes)
                end = juce::jmax (end, n->getEndBeat().inUnits());

            return end;
        }

        double applySnap (double shift, const Clipboard::MIDIEvents::SnapFunction& snap)
        {
            return snap ? snap (BeatDuration::fromUnits (shift)).inUnits() : shift;
        }
    }

    Clipboard::MIDIEvents::MIDIEvents (const juce::Array<juce::ValueTree>& noteStates, const juce::Array<juce::ValueTree>& controllerStates)
        : notes (deepCopies (noteStates)), controllers (deepCopies (controllerStates))
    {
    }

    juce::Array<MidiNote*> Clipboard::MIDIEvents::pasteNotesIntoClip (MidiClip& clip, const juce::Array<MidiNote*>& selectedNotes,
                                                                      TimePosition cursor, const SnapFunction& snap) const
    {
        juce::Array<MidiNote*> pasted;

        if (notes.isEmpty())
            return pasted;

        // Fresh copies: the stored states never change.
        std::vector<std::unique_ptr<MidiNote>> newNotes;
        double first = std::numeric_limits<double>::max();

        for (auto& s : notes)
        {
            newNotes.push_back (std::make_unique<MidiNote> (s.createCopy()));
            first = juce::jmin (first, newNotes.back()->getStartBeat().inUnits());
        }

        const auto x = selectedNotes.isEmpty() ? getCursorBeat (clip, cursor) : latestEnd (selectedNotes);

        if (! acceptsInsertionBeat (clip, x))
            return pasted;

        const auto shift = BeatDuration::fromUnits (applySnap (x - first, snap));
        auto& list = clip.getSequence();
        auto* um = &clip.edit.getUndoManager();

        for (auto& n : newNotes)
        {
            n->setStartAndLength (n->getStartBeat() + shift, n->getLengthBeats(), nullptr);

            if (auto* added = list.addNoteCopy (*n, um))
                pasted.add (added);
        }

        return pasted;
    }

    juce::Array<MidiControllerEvent*> Clipboard::MIDIEvents::pasteControllersIntoClip (MidiClip& clip, const juce::Array<MidiNote*>& selectedNotes,
                                                                                       const juce::Array<MidiControllerEvent*>& selectedEvents,
                                                                                       TimePosition cursor, const SnapFunction& snap,
                                                                                       int controllerType) const
    {
        juce::Array<MidiControllerEvent*> pasted;

        if (controllers.isEmpty())
            return pasted;

        std::vector<std::unique_ptr<MidiControllerEvent>> newEvents;
        juce::Array<int> types;

        for (auto& s : controllers)
        {
            newEvents.push_back (std::make_unique<MidiControllerEvent> (s.createCopy()));
            types.addIfNotAlreadyThere (newEvents.back()->getType());
        }

        // Data copied from one lane pastes into the lane being shown.
        if (types.size() == 1 && notes.isEmpty() && controllerType != -1)
        {
            for (auto& e : newEvents)
                e->setType (controllerType, nullptr);

            types = { controllerType };
        }

        double first = std::numeric_limits<double>::max(), lastBeat = std::numeric_limits<double>::lowest();

        for (auto& e : newEvents)
        {
            first = juce::jmin (first, e->getBeatPosition().inUnits());
            lastBeat = juce::jmax (lastBeat, e->getBeatPosition().inUnits());
        }

        double x = 0.0;

        if (! selectedNotes.isEmpty())
        {
            x = latestEnd (selectedNotes);
        }
        else if (! selectedEvents.isEmpty())
        {
            double latest = 0.0;

            for (auto* e : selectedEvents)
                if (types.contains (e->getType()))
                    latest = juce::jmax (latest, e->getBeatPosition().inUnits());

            x = latest + 1.0;
        }
        else
        {
            x = getCursorBeat (clip, cursor);
        }

        if (! acceptsInsertionBeat (clip, x))
            return pasted;

        const auto shift = applySnap (x - first, snap);
        auto& list = clip.getSequence();
        auto* um = &clip.edit.getUndoManager();

        // The pasted events replace those of their types over the beats they cover.
        juce::Array<MidiControllerEvent*> replaced;

        for (auto* e : list.getControllerEvents())
        {
            const auto b = e->getBeatPosition().inUnits();

            if (types.contains (e->getType()) && b >= first + shift && b <= lastBeat + shift)
                replaced.add (e);
        }

        for (auto* e : replaced)
            list.removeControllerEvent (*e, um);

        for (auto& e : newEvents)
        {
            e->setBeatPosition (e->getBeatPosition() + BeatDuration::fromUnits (shift), nullptr);

            if (auto* added = list.addControllerEventCopy (*e, um))
                pasted.add (added);
        }

        return pasted;
    }
}
