#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/model/clips/effects/AggregateJob.h"

#include "engine/audio_files/AudioFileInfo.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/playback/TransportControl.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr int settleTimeMs = 500;
    }

    //==============================================================================
    struct ClipEffects::ClipPropertyWatcher  : public juce::ValueTree::Listener,
                                               public juce::AsyncUpdater
    {
        explicit ClipPropertyWatcher (ClipEffects& e)
            : effects (e), clipState (e.clip.state)
        {
            clipState.addListener (this);
        }

        ~ClipPropertyWatcher() override
        {
            clipState.removeListener (this);
            cancelPendingUpdate();
        }

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
        {
            if (tree != clipState)
                return;

            // Moving or trimming the clip changes what it plays of the files, not the files.
            if (property == IDs::start || property == IDs::length || property == IDs::offset)
            {
                effects.dropUsedRange();
            }
            else if (property == IDs::speed || property == IDs::loopStart || property == IDs::loopLength
                      || property == IDs::loopStartBeats || property == IDs::loopLengthBeats
                      || property == IDs::autoTempo)
            {
                effects.dropUsedRange();
                triggerAsyncUpdate();
            }
        }

        void handleAsyncUpdate() override
        {
            effects.forgetAllOutputs();
            effects.clip.changed();
        }

        ClipEffects& effects;
        juce::ValueTree clipState;

        JUCE_DECLARE_NON_COPYABLE (ClipPropertyWatcher)
    };

    //==============================================================================
    ClipEffects::RenderHold::RenderHold (ClipEffects& e)
        : effects (&e)
    {
        ++e.renderHoldCount;
    }

    ClipEffects::RenderHold::~RenderHold()
    {
        if (auto* e = effects.get())
            --e->renderHoldCount;
    }

    //==============================================================================
    ClipEffects::ClipEffects (const juce::ValueTree& v, AudioClipBase& c)
        : ValueTreeObjectList<ClipEffect> (v), clip (c), edit (c.edit)
    {
        rebuildObjects();
        outputsInputIdentity = getInputIdentityHash();
        propertyWatcher = std::make_unique<ClipPropertyWatcher> (*this);
    }

    ClipEffects::~ClipEffects()
    {
        stopTimer();
        propertyWatcher.reset();
        freeObjects();
        usedRange.reset();
        masterReference.clear();
    }

    //==============================================================================
    void ClipEffects::addListener (Listener* l)             { listeners.addIfNotAlreadyThere (l); }
    void ClipEffects::removeListener (Listener* l)          { listeners.removeFirstMatchingValue (l); }

    void ClipEffects::callListeners (const std::function<void (Listener&)>& notify)
    {
        const auto copy = listeners;

        for (auto* l : copy)
            if (listeners.contains (l))
                notify (*l);
    }

    void ClipEffects::sendSourceChanged()
    {
        callListeners ([] (Listener& l) { l.sourceChanged(); });
    }

    //==============================================================================
    bool ClipEffects::isSuitableType (const juce::ValueTree& v) const
    {
        return v.hasType (IDs::EFFECT);
    }

    ClipEffect* ClipEffects::createNewObject (const juce::ValueTree& v)
    {
        return ClipEffect::makeForTree (v, *this).release();
    }

    void ClipEffects::deleteObject (ClipEffect* effect)
    {
        const bool fromRemoval = std::exchange (removingChild, false);

        // When the list goes, listeners hear of each effect here, while it is whole.
        if (! fromRemoval && effect != nullptr)
            callListeners ([effect] (Listener& l) { l.effectRemoved (*effect); });

        std::unique_ptr<ClipEffect> owned (effect);
        owned.reset();

        if (fromRemoval)
            invalidateAndTellClip();
    }

    void ClipEffects::newObjectAdded (ClipEffect*)
    {
        callListeners ([] (Listener& l) { l.effectAdded(); });
        invalidateAndTellClip();
    }

    void ClipEffects::objectRemoved (ClipEffect* effect)
    {
        callListeners ([effect] (Listener& l) { l.effectRemoved (*effect); });

        // The list deletes the object next.
        removingChild = true;
    }

    void ClipEffects::objectOrderChanged()
    {
        forgetAllOutputs();
        cancelClipRender();
        restartSettleTimer();
        callListeners ([] (Listener& l) { l.effectsReordered(); });
    }

    //==============================================================================
    void ClipEffects::restartSettleTimer()
    {
        startTimer (settleTimeMs);
    }

    void ClipEffects::cancelClipRender()
    {
        clip.cancelCurrentRender();
    }

    void ClipEffects::timerCallback()
    {
        // Keeps checking until the user has let go.
        if (renderHoldCount > 0)
            return;

        stopTimer();
        forgetAllOutputs();
        callListeners ([] (Listener& l) { l.effectsInvalidated(); });
        clip.changed();
    }

    void ClipEffects::invalidateAndTellClip()
    {
        forgetAllOutputs();
        clip.changed();
    }

    //==============================================================================
    void ClipEffects::dropUsedRange()
    {
        usedRange.reset();
        chainHash = -1;
    }

    void ClipEffects::forgetAllOutputs()
    {
        chainHash = -1;
        outputsInputIdentity = getInputIdentityHash();

        for (auto* effect : objects)
        {
            effect->destination = AudioFile (edit.engine);
            effect->inputFileChanged();
        }
    }

    const ClipEffects::UsedRange& ClipEffects::getUsedRange()
    {
        if (usedRange == nullptr)
            usedRange = std::make_unique<UsedRange> (computeUsedRange());

        return *usedRange;
    }

    ClipEffects::UsedRange ClipEffects::computeUsedRange() const
    {
        UsedRange r;
        r.speedRatio = clip.getSpeedRatio();

        if (clip.getAutoTempo())
        {
            const auto bps = clip.loopInfo.getBeatsPerSecond (clip.getSourceFileInfo());
            const auto bpm = edit.getTempoSequence().getBpmAt (clip.getPosition().getStart());

            if (bps > 0.0)
                r.speedRatio = bpm / (60.0 * bps);
        }

        if (clip.isLooping())
        {
            r.rangeStart = clip.getLoopStart().inUnits();
            r.rangeEnd = r.rangeStart + clip.getLoopLength().inUnits();
        }
        else
        {
            r.rangeStart = 0.0;
            r.rangeEnd = r.speedRatio > 0.0 ? clip.getSourceSeconds() / r.speedRatio : 0.0;
        }

        return r;
    }

    //==============================================================================
    ClipEffect* ClipEffects::findEffectForTree (const juce::ValueTree& v) const
    {
        for (auto* effect : objects)
            if (effect->state == v)
                return effect;

        return nullptr;
    }

    juce::int64 ClipEffects::getInputIdentityHash() const
    {
        const auto file = clip.getOriginalSourceFile();
        const auto modified = file.getLastModificationTime().toMilliseconds();

        return file.getFullPathName().hashCode64()
                 ^ (juce::int64) ((juce::uint64) modified * (juce::uint64) 0x9e3779b97f4a7c15ull);
    }

    juce::int64 ClipEffects::getCurrentChainHash()
    {
        // The effects' state belongs to the message thread: elsewhere, answer from the
        // cache (a hash made for another input is no answer) and compute nothing.
        if (! juce::MessageManager::existsAndIsCurrentThread())
        {
            const auto cached = chainHash.load();
            return cached != -1 && getInputIdentityHash() == outputsInputIdentity.load() ? cached : 0;
        }

        if (getInputIdentityHash() != outputsInputIdentity)
            forgetAllOutputs();

        if (chainHash == -1)
        {
            if (objects.isEmpty())
                return 0;

            chainHash = objects.getLast()->getChainHash();
        }

        return chainHash;
    }

    RenderManager::Job::Ptr ClipEffects::createRenderJob (const AudioFile& destination, const AudioFile& source)
    {
        CRASH_TRACER

        if (getInputIdentityHash() != outputsInputIdentity)
            forgetAllOutputs();

        edit.getTransport().requestFilePurge();

        const double length = source.getLength();
        AudioFile current (source);
        juce::ReferenceCountedArray<ClipEffect::ClipEffectRenderJob> jobs;

        for (auto* effect : objects)
        {
            const auto output = effect->getOutputFile();

            if (! output.isNull() && output.getFile().existsAsFile() && output.getHash() != 0
                 && output.getSampleRate() > 0.0)
            {
                current = output;
                continue;
            }

            if (auto job = effect->createRenderJob (current, length))
            {
                current = job->destination;
                jobs.add (job);
            }
        }

        const auto firstInput = jobs.isEmpty() ? current : jobs.getFirst()->source;
        return new AggregateJob (edit.engine, destination, firstInput, jobs);
    }
}
