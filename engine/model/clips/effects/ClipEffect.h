#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "engine/audio_files/AudioFile.h"
#include "engine/utilities/ValueTreeAllEventListener.h"

#include <atomic>
#include <memory>

namespace juce
{
    class PopupMenu;
}

namespace quellmark::engine
{
    class AudioClipBase;
    class ClipEffects;
    class Edit;
    class Engine;
    class SelectionManager;

    //==============================================================================
    /** The kinds of clip effect, as stored in an EFFECT tree's "type". */
    enum class ClipEffectKind
    {
        none = 0,
        volume = 1,
        fadeInOut = 2,
        tapeStartStop = 3,
        stepVolume = 4,
        pitchShift = 5,
        warpTime = 6,
        normalise = 7,
        makeMono = 8,
        reverse = 9,
        invert = 10,
        filter = 11
    };

    /** A hash of a tree's type, position, properties and children, seeded with startHash:
        two trees hash alike only when they have the same content at the same place. */
    juce::int64 hashStateTree (juce::int64 startHash, const juce::ValueTree&);

    //==============================================================================
    /**
        One effect of an audio clip's effect chain: an offline process that turns the
        file before it in the chain into a new file. The effect lives as long as its
        EFFECT tree and reacts to every change inside it.

        Every kind is made by makeForTree with the constructor (const juce::ValueTree&,
        ClipEffects&) and overrides createRenderJob. Everything here runs on the message
        thread; the render jobs it makes run on a render worker.
    */
    class ClipEffect  : public ValueTreeAllEventListener
    {
    public:
        ClipEffect (const juce::ValueTree& effectState, ClipEffects&);
        ~ClipEffect() override;

        //==============================================================================
        /**
            One step of a chain render: turns the source file into the destination file
            on one worker thread. The caller calls setUpRender once, then renderNextBlock
            until it returns true, then completeRender once.
        */
        class ClipEffectRenderJob  : public juce::ReferenceCountedObject
        {
        public:
            using Ptr = juce::ReferenceCountedObjectPtr<ClipEffectRenderJob>;

            ClipEffectRenderJob (Engine&, const AudioFile& destination, const AudioFile& source,
                                 juce::int64 blockSize);
            ~ClipEffectRenderJob() override;

            /** Returns true when the job can run. */
            virtual bool setUpRender() = 0;

            /** Returns true when the job has finished, whether it succeeded or not. */
            virtual bool renderNextBlock() = 0;

            /** Returns true when the destination now holds the complete result. */
            virtual bool completeRender() = 0;

            /** The file a job writes before it moves it over the destination: a sibling
                named "temp_effect_" + a random 64-bit number in hexadecimal, with the
                destination's extension (none when the last dot is in a folder name). */
            static juce::File createTemporaryFileFor (const juce::File& destination);

            Engine& engine;
            const AudioFile destination;
            const AudioFile source;
            const juce::int64 blockSize;

            /** 0 to 1; written by the worker, read by any thread. */
            std::atomic<float> progress { 0.0f };

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipEffectRenderJob)
        };

        //==============================================================================
        /** The object of the tree's kind, or null for a tree of no known kind. */
        static std::unique_ptr<ClipEffect> makeForTree (const juce::ValueTree&, ClipEffects&);

        /** A new EFFECT tree whose "type" is the kind's text. */
        static juce::ValueTree makeEffectTree (ClipEffectKind);

        /** Inserts a new effect of the kind at the index (-1 appends), with undo. A
            plugin effect asks the user for the plugin first; when the user cancels and
            the chain is empty, the chain is removed from the clip. */
        static void insertNewEffect (Edit&, juce::ValueTree effectsTree, ClipEffectKind, int index);

        /** The translated name of the kind; "<None>" for none and unknown values. */
        static juce::String getKindDisplayName (ClipEffectKind);

        /** The kind named by the tree's "type" (exact match), or none. */
        static ClipEffectKind kindOfTree (const juce::ValueTree&);

        /** The kind named by a "type" text (exact match), or none. */
        static ClipEffectKind kindFromTypeText (const juce::String&);

        /** The "type" text of a kind; a void value for none and unknown values. */
        static juce::var typeTextOfKind (ClipEffectKind);

        /** Adds the four sections of effect kinds; each item's id is the kind's value. */
        static void fillAddEffectMenu (juce::PopupMenu&);

        //==============================================================================
        /** A change inside the EFFECT tree: cancels the clip's render and restarts the
            chain's settle timer. */
        virtual void treeChanged();

        /** Re-reads the automation curves the effect renders from. */
        virtual void refreshAutomation()                                    {}

        /** The job that renders the source into this effect's output file, or null. */
        virtual ClipEffectRenderJob::Ptr createRenderJob (const AudioFile& source, double sourceLengthSeconds);

        virtual bool hasPropertyPanel() const                               { return false; }
        virtual void showProperties (SelectionManager&)                     {}

        /** Called when the effect's input file may have changed. */
        virtual void inputFileChanged()                                     {}

        /** Writes any live state (such as a plugin's) into the EFFECT tree. */
        virtual void storeStateInTree()                                     {}

        /** A hash of the effect's own settings; by default of its EFFECT tree. */
        virtual juce::int64 getOwnSettingsHash() const;

        //==============================================================================
        /** Covers this effect's settings and position, every effect before it, the clip,
            and the chain's input file with its modification time. */
        juce::int64 getChainHash() const;

        /** The output of the effect before this one, or the clip's source file. */
        AudioFile getInputFile();

        /** "proxy_" + getChainHash() in the edit's temporary folder; kept until the
            chain forgets its outputs. */
        AudioFile getOutputFile();

        AudioClipBase& getClip() const noexcept;
        ClipEffects& getClipEffects() const noexcept                        { return clipEffects; }

        Edit& edit;
        juce::ValueTree state;

        /** The output file; the null file until getOutputFile computes it. */
        AudioFile destination;

    protected:
        ClipEffects& clipEffects;

        void valueTreeChanged() override                                    { treeChanged(); }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipEffect)
    };
}
