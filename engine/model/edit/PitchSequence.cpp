#include "engine/model/edit/PitchSequence.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/utilities/Identifiers.h"

namespace quellmark::engine
{
    PitchSetting::PitchSetting (Edit& e, const juce::ValueTree& v)
        : edit (e), state (v)
    {
        auto* um = &edit.getUndoManager();
        startBeat.referTo (state, IDs::startBeat, um, BeatPosition());
        pitch.referTo (state, IDs::pitch, um, 60);
        accidentalsSharp.referTo (state, IDs::accidentalsSharp, um, true);
        scale.referTo (state, IDs::scale, um, 0);
    }

    void PitchSetting::setPitch (int newPitch)
    {
        pitch = juce::jlimit (0, 127, newPitch);
    }

    //==============================================================================
    class PitchSequence::PitchList  : public ValueTreeObjectList<PitchSetting>
    {
    public:
        PitchList (Edit& e, const juce::ValueTree& v)
            : ValueTreeObjectList<PitchSetting> (v), edit (e)
        {
            rebuildObjects();
        }

        ~PitchList() override
        {
            freeObjects();
        }

        bool isSuitableType (const juce::ValueTree& v) const override   { return v.hasType (IDs::PITCH); }

        PitchSetting* createNewObject (const juce::ValueTree& v) override
        {
            auto* p = new PitchSetting (edit, v);
            p->incReferenceCount();
            return p;
        }

        void deleteObject (PitchSetting* p) override                    { p->decReferenceCount(); }
        void newObjectAdded (PitchSetting*) override                    {}
        void objectRemoved (PitchSetting*) override                     {}
        void objectOrderChanged() override                              {}

    private:
        Edit& edit;
    };

    //==============================================================================
    PitchSequence::PitchSequence (Edit& e)  : edit (e)
    {
    }

    PitchSequence::~PitchSequence()
    {
        list.reset();
    }

    void PitchSequence::initialise()
    {
        state = edit.state.getOrCreateChildWithName (IDs::PITCHSEQUENCE, nullptr);
        list.reset();
        list = std::make_unique<PitchList> (edit, state);

        if (list->objects.isEmpty())
            insertPitchAtBeat ({}, 60);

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

    PitchSetting* PitchSequence::insertPitchAtBeat (BeatPosition b, int newPitch)
    {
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
}
