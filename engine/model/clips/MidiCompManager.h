#pragma once

#include "engine/model/clips/CompManager.h"

#include <memory>

namespace quellmark::engine
{
    class MidiClip;
    class MidiList;

    /**
        The comp manager of a MIDI clip.

        The clip keeps one MidiList per take in its TAKES; this manager keeps the comp
        state in the clip's COMPS, one TAKE per take list at the same index. A comp is a
        take list of its own, filled with the notes, controller and system-exclusive
        events that the comp's sections pick from the real takes (notes are cut at the
        section edges), so it plays and edits like any other take. Section end times
        are beats of the take lists.
    */
    class MidiCompManager  : public CompManager
    {
    public:
        MidiCompManager (MidiClip&, const juce::ValueTree& compsTree);
        ~MidiCompManager() override;

        void initialise() override;

        juce::int64 getTakeHashSeed (int takeIndex) const override;
        double getTakeContentLength (int takeIndex) const override;
        double getContentOffset() const override                { return 0.0; }
        double getClipLoopLength() const override               { return getTakeContentLength (0); }
        bool isAutoTempoOn() const override                     { return false; }
        double getSourceBpm() const override                    { return 1.0; }

        void discardCachedSequences() override;
        void triggerCompRender() override;
        void flattenComp (int takeIndex, bool deleteSourceFiles) override;
        juce::ValueTree addNewComp() override;

        /** The take's list, or while the clip loops its looped copy (made on first use);
            null when there is no such take. */
        MidiList* getLoopedTakeSequence (int takeIndex);

        /** Rebuilds the list of the comp being brought up to date from its sections. */
        void createComp (const juce::ValueTree& compTake);

    private:
        MidiClip& midiClip;
        juce::ValueTree takesTree;
        std::vector<std::unique_ptr<MidiList>> loopedSequences;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiCompManager)
    };
}
