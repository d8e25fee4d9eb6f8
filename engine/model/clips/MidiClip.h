#pragma once

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipLevel.h"
#include "engine/model/edit/QuantisationType.h"

namespace quellmark::engine
{
    class MidiList;
    class PatternGenerator;

    /** A clip that plays a MIDI sequence on an audio track. */
    class MidiClip  : public Clip
    {
    public:
        MidiClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~MidiClip() override;

        bool isMidi() const override                    { return true; }
        bool canBeAddedTo (ClipOwner&) override;
        bool isMuted() const override                   { return level.mute.get(); }
        void setMuted (bool m) override                 { level.mute = m; }
        juce::Colour getDefaultColour() const override;
        juce::String getSelectableDescription() override;

        /** Volume and mute, shared with playback. */
        ClipLevel level;

        /** The grid the clip's MIDI events play on; off by default. */
        const QuantisationType& getQuantisation() const     { return quantisation; }
        void setQuantisation (const QuantisationType& q)    { quantisation = q; }

        /** Whether a program change is preceded by bank selects on playback. */
        juce::CachedValue<bool> sendBankChange;

        /** Set only while the clip's selected notes are rendered (a SelectedMidiEvents):
            playback then plays only the notes that this selection holds. */
        juce::WeakReference<Selectable> selectedEventsToRender;

        /** The list of the clip's SEQUENCE, or an empty list when the clip has none.
            The list is kept while that SEQUENCE tree stays the clip's. */
        MidiList& getSequence() const;

        /** The clip's generator, made first (with an empty PATTERNGENERATOR child) when
            the clip has none. */
        PatternGenerator* getPatternGenerator() override;

    private:
        QuantisationType quantisation;
        std::unique_ptr<PatternGenerator> patternGenerator;   // lives while the state has a PATTERNGENERATOR child

        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        mutable std::unique_ptr<MidiList> sequence, emptySequence;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiClip)
    };
}
