#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

#include "engine/model/clips/effects/ClipEffect.h"
#include "engine/model/edit/ValueTreeObjectList.h"
#include "engine/model/export/RenderManager.h"

namespace quellmark::engine
{
    //==============================================================================
    /**
        The effect chain of an audio clip: one ClipEffect per EFFECT child of the clip's
        EFFECTS tree, in chain order. Each effect renders a file from the one before it;
        the last file becomes the clip's rendered source.

        Changes settle before anything is thrown away: an edit inside an effect restarts
        a 500 ms timer, and only when it fires with no RenderHold left are the effects'
        files forgotten and the clip told to render again. Everything here runs on the
        message thread.
    */
    class ClipEffects  : public ValueTreeObjectList<ClipEffect>,
                         private juce::Timer
    {
    public:
        ClipEffects (const juce::ValueTree& effectsState, AudioClipBase&);
        ~ClipEffects() override;

        //==============================================================================
        class Listener
        {
        public:
            virtual ~Listener() = default;

            /** The settle period ended and the effects' files were forgotten. */
            virtual void effectsInvalidated()                       {}
            virtual void effectAdded()                              {}
            /** The effect is about to be deleted. */
            virtual void effectRemoved (ClipEffect&)                {}
            virtual void effectsReordered()                         {}
            /** The clip has finished rendering its source. */
            virtual void sourceChanged()                            {}
        };

        void addListener (Listener*);
        void removeListener (Listener*);

        /** Sent by the clip when a render of its source has finished. */
        void sendSourceChanged();

        //==============================================================================
        /** The part of the source the clip uses, in clip seconds, and the source seconds
            per clip second. */
        struct UsedRange
        {
            double rangeStart = 0.0;
            double rangeEnd = 0.0;
            double speedRatio = 1.0;
        };

        /** Computed from the clip when not cached. */
        const UsedRange& getUsedRange();

        /** Forgets the cached used range and chain hash. */
        void dropUsedRange();

        /** Forgets every effect's output file and the chain hash, so that the next render
            names its files from fresh hashes. */
        void forgetAllOutputs();

        //==============================================================================
        /** Keeps the chain from being invalidated while it exists (while the user is
            still editing). */
        class RenderHold
        {
        public:
            explicit RenderHold (ClipEffects&);
            ~RenderHold();

        private:
            juce::WeakReference<ClipEffects> effects;
            JUCE_DECLARE_NON_COPYABLE (RenderHold)
        };

        int getRenderHoldCount() const noexcept                     { return renderHoldCount; }

        /** Restarts the settle timer: invalidation follows 500 ms after the last call,
            once no RenderHold is left. */
        void restartSettleTimer();

        /** Stops the clip's running render, if any. */
        void cancelClipRender();

        //==============================================================================
        /** The effect made for an EFFECT tree, or null. */
        ClipEffect* findEffectForTree (const juce::ValueTree&) const;

        /** The effect objects in chain order. */
        const juce::Array<ClipEffect*>& getEffects() const noexcept { return objects; }

        /** The job that brings the destination up to date from the source: reuses the
            effects' files that are there and renders the rest one after the other. */
        RenderManager::Job::Ptr createRenderJob (const AudioFile& destination, const AudioFile& source);

        /** The chain's hash for the clip's content hash: the last effect's chain hash,
            computed when not known. Forgets the effects' files first when the clip's
            source file (or its modification time) differs from the one they were made
            from. 0 for a chain without effects. */
        juce::int64 getCurrentChainHash();

        /** A hash of the clip's source file path and its modification time; enters every
            effect's chain hash. */
        juce::int64 getInputIdentityHash() const;

        /** Hash of the whole chain, -1 until computed. Read on render threads too. */
        std::atomic<juce::int64> chainHash { -1 };

        AudioClipBase& clip;
        Edit& edit;

    private:
        struct ClipPropertyWatcher;
        friend class RenderHold;

        // Walked over a copy, so a listener may remove itself (or another) while told.
        juce::Array<Listener*> listeners;
        void callListeners (const std::function<void (Listener&)>&);
        std::unique_ptr<ClipPropertyWatcher> propertyWatcher;
        std::unique_ptr<UsedRange> usedRange;
        int renderHoldCount = 0;
        bool removingChild = false;

        // The source identity the effects' output files were named for.
        std::atomic<juce::int64> outputsInputIdentity { 0 };

        UsedRange computeUsedRange() const;
        void invalidateAndTellClip();

        bool isSuitableType (const juce::ValueTree&) const override;
        ClipEffect* createNewObject (const juce::ValueTree&) override;
        void deleteObject (ClipEffect*) override;
        void newObjectAdded (ClipEffect*) override;
        void objectRemoved (ClipEffect*) override;
        void objectOrderChanged() override;

        void timerCallback() override;

        JUCE_DECLARE_WEAK_REFERENCEABLE (ClipEffects)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipEffects)
    };
}
