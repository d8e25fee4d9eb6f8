#include "engine/model/edit/PitchSequence.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/TempoTrack.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

#include <cmath>

namespace quellmark::engine
{
    PitchSetting::PitchSetting (Edit& e, const juce::ValueTree& v)
        : TrackItem (e, {}, Type::pitch), state (v)
    {
        auto* um = &edit.getUndoManager();
        startBeat.referTo (state, IDs::startBeat, um, BeatPosition());
        pitch.referTo (state, IDs::pitch, um, 60);
        accidentalsSharp.referTo (state, IDs::accidentalsSharp, um, true);
        scale.referTo (state, IDs::scale, um, 0);

        state.addListener (this);
    }

    PitchSetting::~PitchSetting()
    {
        state.removeListener (this);
        notifyListenersOfDeletion();
    }

    juce::String PitchSetting::getName() const
    {
        const int note = pitch.get();

        if (note < 0 || note > 127)
            return {};

        return juce::MidiMessage::getMidiNoteName (note, accidentalsSharp.get(), false, 3);
    }

    Track* PitchSetting::getTrack() const
    {
        return edit.getTempoTrack();
    }

    ClipPosition PitchSetting::getPosition() const
    {
        auto& tempo = edit.getTempoSequence();
        const auto start = tempo.toTime (startBeat.get());
        auto end = start + TimeDuration::fromUnits (1.0);

        auto& sequence = edit.getPitchSequence();
        const int index = sequence.indexOfPitch (this);

        if (index >= 0 && index + 1 < sequence.getNumPitches())
            end = tempo.toTime (sequence.getPitches()[index + 1]->startBeat.get());

        return { TimeRange (start, end), {} };
    }

    juce::String PitchSetting::getSelectableDescription()
    {
        return TRANS ("Key");
    }

    void PitchSetting::setPitch (int newPitch)
    {
        pitch = juce::jlimit (0, 127, newPitch);
    }

    void PitchSetting::removeFromEdit()
    {
        auto parent = state.getParent();

        // An edit always has a key: the last point stays.
        if (parent.getNumChildren() > 1)
            parent.removeChild (state, &edit.getUndoManager());
    }

    void PitchSetting::valueTreeChanged()
    {
        changed();
    }

    //==============================================================================
    class PitchSequence::PitchList  : public ValueTreeObjectList<PitchSetting>,
                                      private juce::AsyncUpdater
    {
    public:
        PitchList (Edit& e, const juce::ValueTree& v)
            : ValueTreeObjectList<PitchSetting> (v), edit (e)
        {
            rebuildObjects();
        }

        ~PitchList() override
        {
            cancelPendingUpdate();
            freeObjects();
        }

        bool isSuitableType (const juce::ValueTree& v) const override   { return v.hasType (IDs::PITCH); }

        PitchSetting* createNewObject (const juce::ValueTree& v) override
        {
            PitchSetting::Ptr p (new PitchSetting (edit, v));
            p->incReferenceCount();
            return p.get();
        }

        void deleteObject (PitchSetting* p) override                    { p->decReferenceCount(); }
        void newObjectAdded (PitchSetting*) override                    { keysChanged(); }
        void objectRemoved (PitchSetting*) override                     { keysChanged(); }
        void objectOrderChanged() override                              { keysChanged(); }

        // A moved or re-pitched point changes the keys of the tempo map as well.
        void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id) override
        {
            if (v.getParent() == parent && isSuitableType (v)
                 && (id == IDs::startBeat || id == IDs::pitch || id == IDs::scale))
                keysChanged();
        }

    private:
        Edit& edit;

        void keysChanged()
        {
            if (! edit.isStillLoading())
                triggerAsyncUpdate();
        }

        void handleAsyncUpdate() override
        {
            edit.getTempoSequence().rebuildTempoMap();
        }
    };

    //==============================================================================
    PitchSequence::PitchSequence (Edit& e)  : edit (e)
    {
    }

    PitchSequence::~PitchSequence()
    {
        list.reset();
        state = {};
    }

    void PitchSequence::initialise()
    {
        state = edit.state.getOrCreateChildWithName (IDs::PITCHSEQUENCE, nullptr);
        list.reset();
        list = std::make_unique<PitchList> (edit, state);

        if (list->objects.isEmpty())
            insertPitchAtBeat ({}, 60);

        // Pitch points start sections of the tempo map, which needs beats that editing can produce.
        for (auto* p : list->objects)
            TempoSequence::limitLoadedValue (p->state, IDs::startBeat, 0.0, TempoSequence::maxPointBeat, 0.0);

        sortPoints();
        edit.getTempoSequence().rebuildTempoMap();
    }

    void PitchSequence::copyFrom (const PitchSequence& other)
    {
        state.copyPropertiesAndChildrenFrom (other.state, nullptr);
    }

    void PitchSequence::sortPoints()
    {
        struct ByStartBeat
        {
            static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
            {
                const double x = a[IDs::startBeat], y = b[IDs::startBeat];
                return x < y ? -1 : (y < x ? 1 : 0);
            }
        };

        ByStartBeat comparator;
        state.sort (comparator, &edit.getUndoManager(), true);
    }

    juce::Array<PitchSetting*> PitchSequence::getPitches() const
    {
        return list != nullptr ? list->objects : juce::Array<PitchSetting*>();
    }

    int PitchSequence::getNumPitches() const
    {
        return list != nullptr ? list->objects.size() : 0;
    }

    int PitchSequence::indexOfPitch (const PitchSetting* p) const
    {
        return list != nullptr ? list->objects.indexOf (const_cast<PitchSetting*> (p)) : -1;
    }

    PitchSetting* PitchSequence::getPitchAt (TimePosition t) const
    {
        const auto pitches = getPitches();

        for (int i = pitches.size(); --i > 0;)
            if (edit.getTempoSequence().toTime (pitches[i]->startBeat.get()) <= t)
                return pitches[i];

        return pitches.getFirst();
    }

    PitchSetting* PitchSequence::getPitchAtBeat (BeatPosition b) const
    {
        const auto pitches = getPitches();

        for (int i = pitches.size(); --i > 0;)
            if (pitches[i]->startBeat.get() <= b)
                return pitches[i];

        return pitches.getFirst();
    }

    PitchSetting* PitchSequence::insertPitch (TimePosition t)
    {
        return insertPitchAtBeat (edit.getTempoSequence().toBeats (t), -1);
    }

    PitchSetting* PitchSequence::insertPitchAtBeat (BeatPosition b, int newPitch)
    {
        jassert (list != nullptr);
        int index = -1;

        if (auto* r = getPitchAtBeat (b))
        {
            if (r->startBeat.get() == b)
            {
                if (newPitch >= 0)
                    r->pitch = juce::jmin (newPitch, 127);

                return r;
            }

            if (newPitch < 0)
                newPitch = r->pitch.get();

            index = list->objects.indexOf (r) + 1;
        }

        juce::ValueTree v (IDs::PITCH);
        v.setProperty (IDs::startBeat, toBeats (b), nullptr);
        v.setProperty (IDs::pitch, newPitch, nullptr);
        state.addChild (v, index, &edit.getUndoManager());

        return index < 0 ? list->objects.getLast() : list->objects[index];
    }

    void PitchSequence::movePitchStart (PitchSetting& p, BeatDuration delta, bool snapToBeat)
    {
        if (indexOfPitch (&p) <= 0 || delta == BeatDuration())
            return;

        auto& tempo = edit.getTempoSequence();
        double b = tempo.toBeats (tempo.toTime (p.startBeat.get())).inUnits() + delta.inUnits();

        if (snapToBeat)
            b = std::nearbyint (b);     // halves go to the even neighbour

        p.startBeat = BeatPosition::fromUnits (juce::jlimit (0.0, 1.0e10, b));
        sortPoints();
        p.changed();
    }
}
