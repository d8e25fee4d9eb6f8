#pragma once

#include "engine/model/clips/effects/ClipEffect.h"
#include "engine/selection/Selectable.h"
#include "engine/utilities/Time.h"

namespace quellmark::engine
{
    //==============================================================================
    /**
        Gates the clip's audio on and off on a grid of beats: each step of "noteLength"
        beats from the start of the used part is audible when its bit of "pattern" is
        set, with crossfades of "crossfadeLength" seconds at the edges of each audible
        stretch. Everything else is silenced.

        "pattern" holds the steps as the base-2 digits of a juce::BigInteger (bit i is
        step i), most significant digit first.
    */
    class StepVolumeEffect  : public ClipEffect,
                              public Selectable
    {
    public:
        StepVolumeEffect (const juce::ValueTree&, ClipEffects&);
        ~StepVolumeEffect() override;

        ClipEffectRenderJob::Ptr createRenderJob (const AudioFile& source, double sourceLengthSeconds) override;
        juce::int64 getOwnSettingsHash() const override;

        bool hasPropertyPanel() const override          { return true; }
        void showProperties (SelectionManager&) override;

        juce::String getSelectableDescription() override;

        /** How many steps cover the clip's whole source. */
        int countSteps() const;

        //==============================================================================
        /** Reads and writes the steps of an effect's pattern. */
        class StepBits
        {
        public:
            explicit StepBits (StepVolumeEffect&);

            /** False for a negative step and for one above the highest set step. */
            bool isStepOn (int step) const;

            /** Writes the pattern only when the step changes. */
            void setStep (int step, bool on);

            juce::BigInteger readSteps() const;
            void writeSteps (const juce::BigInteger&);
            void clearSteps();

            /** Turns on every nth step of those that cover the clip and turns the others
                off, in one write. */
            void setEveryNthStep (int n);

        private:
            StepVolumeEffect& effect;
            juce::ValueTree state;
        };

        StepBits getStepBits()                          { return StepBits (*this); }

        //==============================================================================
        juce::CachedValue<BeatDuration> noteLength;
        juce::CachedValue<double> crossfadeLength;
        juce::CachedValue<juce::String> pattern;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepVolumeEffect)
    };
}
