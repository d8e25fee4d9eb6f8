#include "engine/midi/MPEtoNoteExpression.h"

#include "engine/midi/MidiList.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr float maxMpeValue = 16383.0f;

        float normalised (juce::MPEValue v)
        {
            return (float) v.as14BitInt() / maxMpeValue;
        }

        float limitedBend (double semitones)
        {
            return (float) juce::jlimit (-MPEtoNoteExpression::maximumBendSemitones,
                                         MPEtoNoteExpression::maximumBendSemitones,
                                         semitones);
        }

        juce::MPEZoneLayout createZoneLayout()
        {
            juce::MPEZoneLayout layout;
            layout.setLowerZone (15, 48, 2);
            return layout;
        }
    }

    MPEtoNoteExpression::MPEtoNoteExpression (MidiList& target, TempoSequence* ts,
                                              TimePosition startTime, juce::UndoManager* um)
        : list (target),
          tempoSequence (ts),
          startBeat (ts != nullptr ? ts->toBeats (startTime) : BeatPosition()),
          undoManager (um),
          instrument (createZoneLayout())
    {
        instrument.addListener (this);
    }

    MPEtoNoteExpression::~MPEtoNoteExpression()
    {
        instrument.removeListener (this);
    }

    void MPEtoNoteExpression::processMessage (const juce::MidiMessage& m, BeatPosition beatInList)
    {
        currentBeat = beatInList;
        instrument.processNextMidiEvent (m);
    }

    MPEtoNoteExpression::PendingNote* MPEtoNoteExpression::findPendingNote (const juce::MPENote& n) const
    {
        for (auto* p : pendingNotes)
            if (p->note.noteID == n.noteID)
                return p;

        return nullptr;
    }

    void MPEtoNoteExpression::addChange (const juce::MPENote& n, float value, int kind)
    {
        if (auto* p = findPendingNote (n))
            p->changes.add ({ currentBeat, value, kind });
    }

    //==============================================================================
    void MPEtoNoteExpression::noteAdded (juce::MPENote n)
    {
        auto* p = pendingNotes.add (new PendingNote());
        p->note = n;
        p->startBeat = currentBeat;
        p->changes.ensureStorageAllocated (80);
    }

    void MPEtoNoteExpression::notePressureChanged (juce::MPENote n)
    {
        addChange (n, normalised (n.pressure), 1);
    }

    void MPEtoNoteExpression::notePitchbendChanged (juce::MPENote n)
    {
        addChange (n, limitedBend (n.totalPitchbendInSemitones), 0);
    }

    void MPEtoNoteExpression::noteTimbreChanged (juce::MPENote n)
    {
        addChange (n, normalised (n.timbre), 2);
    }

    void MPEtoNoteExpression::noteReleased (juce::MPENote n)
    {
        finishNote (n, currentBeat);
    }

    //==============================================================================
    void MPEtoNoteExpression::finishNote (const juce::MPENote& released, BeatPosition endBeat)
    {
        auto* pending = findPendingNote (released);

        if (pending == nullptr)
            return;

        const auto& start = pending->note;
        auto* note = list.addNote (start.initialNote, pending->startBeat, endBeat - pending->startBeat,
                                   start.noteOnVelocity.as14BitInt() / 128, 0, undoManager);

        if (note != nullptr)
        {
            auto noteState = note->state;

            if (released.noteOffVelocity.as14BitInt() >= 128)
                noteState.setProperty (IDs::lift, released.noteOffVelocity.as14BitInt() / 128, undoManager);

            const auto timbre = normalised (start.timbre);
            const auto pressure = normalised (start.pressure);
            const auto bend = limitedBend (start.totalPitchbendInSemitones);

            if (timbre != 0.5f)     noteState.setProperty (IDs::timb, timbre, undoManager);
            if (pressure != 0.0f)   noteState.setProperty (IDs::pres, pressure, undoManager);
            if (bend != 0.0f)       noteState.setProperty (IDs::bend, bend, undoManager);

            auto addExpression = [&] (const juce::Identifier& type, BeatDuration offset, float value)
            {
                juce::ValueTree child (type);
                child.setProperty (IDs::b, offset.inUnits(), undoManager);
                child.setProperty (IDs::v, value, undoManager);
                noteState.appendChild (child, nullptr);
            };

            addExpression (IDs::PRESSURE, {}, pressure);
            addExpression (IDs::PITCHBEND, {}, bend);

            for (auto& c : pending->changes)
                addExpression (c.kind == 0 ? IDs::PITCHBEND : (c.kind == 1 ? IDs::PRESSURE : IDs::TIMBRE),
                               c.beat - pending->startBeat, c.value);
        }

        pendingNotes.removeObject (pending);
    }
}
