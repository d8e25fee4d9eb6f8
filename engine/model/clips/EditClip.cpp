#include "engine/model/clips/EditClip.h"

#include "engine/audio_files/AudioFileManager.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditFileOperations.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimeSigSetting.h"
#include "engine/model/export/EditRenderJob.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        // 64-bit FNV-1a over the value's eight bytes, lowest first, mixed into the seed.
        juce::uint64 combineHash (juce::uint64 seed, juce::uint64 value)
        {
            juce::uint64 k = 14695981039346656037ull;

            for (int i = 0; i < 8; ++i)
            {
                k ^= (value >> (8 * i)) & 0xff;
                k *= 1099511628211ull;
            }

            return seed ^ (k + 2654435769ull + (seed << 6) + (seed >> 2));
        }

        bool isEditFile (const juce::File& f)
        {
            return f.hasFileExtension (EditFileOperations::editFileSuffix) || f.hasFileExtension (".qmkedit");
        }
    }

    EditClip::EditClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner, ProjectItemID sourceID)
        : AudioClipBase (v, id, Type::edit, owner),
          waveInfo (edit.engine)
    {
        const auto current = getCurrentSourceFile();

        if (! isEditFile (current) && current != juce::File())
            waveInfo = edit.engine.getAudioFileManager().getInfo (AudioFile (edit.engine, current));

        renderOptions = std::make_unique<RenderOptions> (edit.engine, state, &edit.getUndoManager());
        renderOptions->setRenderType (0);
        renderOptions->updateHash();

        updater.addFunction (0, [this] { sourceMediaChanged(); });

        if (sourceID.toString() != state[IDs::source].toString())
            state.setProperty (IDs::source, sourceID.toString(), nullptr);

        auto* um = &edit.getUndoManager();
        copyColour.referTo (state, IDs::copyColour, um, false);
        trimToMarker.referTo (state, IDs::trimToMarker, um, false);
        renderEnabled.referTo (state, IDs::renderEnabled, um, true);
    }

    EditClip::~EditClip()
    {
        stopTimer();
        updater.cancelPendingUpdate();

        for (auto* s : referencedEdits)
            s->removeListener (this);

        notifyListenersOfDeletion();
        renderOptions.reset();
        referencedEdits.clear();
        sourceSnapshot = nullptr;
    }

    void EditClip::initialise()
    {
        AudioClipBase::initialise();

        if (! (waveInfo.sampleRate > 0.0 && waveInfo.lengthInSamples >= 1))
            updateWaveInfo();

        if (! renderEnabled.get())
        {
            setProxyAllowed (false);
            stopTimer();
        }

        updater.updateAsync (0);
    }

    ProjectItemID EditClip::getSourceID() const
    {
        return ProjectItemID::fromString (state[IDs::source].toString());
    }

    bool EditClip::hasValidSnapshot() const
    {
        return sourceSnapshot != nullptr && sourceSnapshot->getState().hasType (IDs::EDIT);
    }

    //==============================================================================
    void EditClip::sourceMediaChanged()
    {
        if (isUpdatingSource)
            return;

        const juce::ScopedValueSetter<bool> svs (isUpdatingSource, true);

        const auto newID = getSourceID();

        if (isInitialised && newID == lastSourceID)
            return;

        const bool firstSource = ! edit.isStillLoading() && ! lastSourceID.isValid();
        lastSourceID = newID;

        sourceSnapshot = EditSnapshot::getEditSnapshot (edit.engine, newID);
        bool sourceIsInvalid = false;

        if (! hasValidSnapshot())
        {
            cancelCurrentRender();

            if (getCurrentSourceFile() != juce::File())
            {
                setCurrentSourceFile ({});
                changed();
            }

            sourceIsInvalid = true;
        }

        // A new clip renders every track of the edit it plays; later changes of the
        // source keep the chosen tracks.
        if (firstSource)
            renderOptions->setTrackIDs (sourceSnapshot != nullptr ? sourceSnapshot->getTrackIDs()
                                                                  : juce::Array<EditItemID>());

        updateReferencedEdits();
        updateWaveInfo();
        generateHash();

        if (! sourceIsInvalid)
            updateSourceFile();

        changed();

        if (isInitialised)
            updateLoopInfoBasedOnSource (true);
    }

    void EditClip::updateReferencedEdits()
    {
        CRASH_TRACER

        juce::ReferenceCountedArray<EditSnapshot> nested;

        if (sourceSnapshot != nullptr)
            nested = sourceSnapshot->getNestedEditObjects();

        juce::ReferenceCountedArray<EditSnapshot> added, removed;

        for (int i = nested.size(); --i >= 0;)
        {
            auto* s = nested.getObjectPointerUnchecked (i);

            if (! referencedEdits.contains (s))
            {
                referencedEdits.add (s);
                added.add (s);
            }
        }

        for (int i = referencedEdits.size(); --i >= 0;)
        {
            auto* s = referencedEdits.getObjectPointerUnchecked (i);

            if (! nested.contains (s))
            {
                removed.add (s);
                referencedEdits.remove (i);
            }
        }

        for (auto* s : removed)
            s->removeListener (this);

        for (auto* s : added)
        {
            s->removeListener (this);   // listen once only
            s->addListener (this);
        }
    }

    juce::uint64 EditClip::generateHash()
    {
        CRASH_TRACER

        // Each edit's id goes in with its save time, so two edits saved at the same
        // moment (a copy and its original) never render into one file, and no pair of
        // entries can cancel out.
        juce::uint64 h = 0;

        for (auto* s : referencedEdits)
        {
            h = combineHash (h, (juce::uint64) s->itemID.getRawID());
            h = combineHash (h, (juce::uint64) s->getLastSaveTime());
        }

        h ^= (isReversed.get() ? 768u : 0u);
        h ^= (juce::uint64) renderOptions->getHash();

        if (h != lastHash)
        {
            lastRenderJobFailed = false;

            if (proxyAllowed.get() && ! edit.hasRole (Edit::roleNoClipEffectRenders))
                startTimer (600);

            lastHash = h;
        }

        return h;
    }

    void EditClip::updateWaveInfo()
    {
        auto length = getSourceLength();

        if (length <= TimeDuration())
            length = TimeDuration::fromUnits (5.0);

        waveInfo.sampleRate = renderOptions->getSampleRate();
        waveInfo.bitsPerSample = renderOptions->getBitDepth();
        waveInfo.numChannels = renderOptions->isStereo() ? 2 : 1;
        waveInfo.lengthInSamples = (juce::int64) (waveInfo.sampleRate * length.inUnits());

        updateLoopInfoBasedOnSource (false);
    }

    void EditClip::updateLoopInfoBasedOnSource (bool updateLength)
    {
        if (! hasValidSnapshot())
            return;

        double e = sourceSnapshot->getTempo();
        const int n = sourceSnapshot->getTimeSigNumerator();
        const int d = sourceSnapshot->getTimeSigDenominator();
        const int p = sourceSnapshot->getPitch();
        double beats = 1.0;

        if (e > 0.0)
        {
            beats = e * getSourceLength().inUnits() / 60.0;
            loopInfo.setDoubleProperty (IDs::numBeats, beats);
            loopInfo.setBpm (e, waveInfo);
        }

        if (n > 0 && d > 0)
        {
            loopInfo.setIntProperty (IDs::numerator, n);
            loopInfo.setIntProperty (IDs::denominator, d);
        }

        auto& tempo = edit.getTempoSequence();
        const auto start = getPosition().getStart();

        if (loopInfo.getNumerator() == 0 || loopInfo.getDenominator() == 0)
        {
            if (auto* sig = tempo.getTimeSigAt (start))
            {
                loopInfo.setIntProperty (IDs::numerator, sig->numerator.get());
                loopInfo.setIntProperty (IDs::denominator, sig->denominator.get());
            }
        }

        if (loopInfo.getNumBeats() == 0.0)
            loopInfo.setDoubleProperty (IDs::numBeats, tempo.getBpmAt (start) / 60.0
                                                         * getPosition().getLength().inUnits());

        if (! updateLength)
            return;

        if (loopInfo.getNumerator() != 0 || loopInfo.getDenominator() != 0 || loopInfo.getNumBeats() != 0.0)
        {
            const auto h = tempo.getBpmAt (start);

            if (e == 0.0)
                e = loopInfo.getBeatsPerSecond (waveInfo) * 60.0;

            if (h > 0.0 && e > 0.0 && e < 400.0)
                setLength (getSourceLength() * (e / h));

            loopInfo.setDoubleProperty (IDs::numBeats, beats);
            autoTempo = true;
        }

        if (p > 0)
            loopInfo.setIntProperty (IDs::rootNote, p);
    }

    void EditClip::fillLoopInfoDefaults()
    {
        if (loopInfo.getNumerator() != 0 || loopInfo.getDenominator() != 0)
            return;

        if (loopInfo.getNumBeats() == 0.0)
            updateLoopInfoBasedOnSource (true);
    }

    //==============================================================================
    void EditClip::copyPropertiesFrom (Clip& other)
    {
        if (auto* otherEditClip = dynamic_cast<EditClip*> (&other))
        {
            AudioClipBase::copyPropertiesFrom (other);
            state.setProperty (IDs::copyColour, otherEditClip->copyColour.get(), nullptr);
            state.setProperty (IDs::trimToMarker, otherEditClip->trimToMarker.get(), nullptr);
            state.setProperty (IDs::renderEnabled, otherEditClip->renderEnabled.get(), nullptr);
        }
    }

    TimeDuration EditClip::getSourceLength() const
    {
        return sourceSnapshot != nullptr ? sourceSnapshot->getLength() : TimeDuration();
    }

    AudioFile EditClip::getPlayedAudioFile() const
    {
        const auto f = getCurrentSourceFile();

        if (isEditFile (f))
            return AudioFile (edit.engine);

        return AudioFile (edit.engine, f);
    }

    juce::File EditClip::getOriginalFile() const
    {
        return sourceSnapshot != nullptr ? sourceSnapshot->getSourceFile() : juce::File();
    }

    bool EditClip::wantsRenderedSource() const
    {
        return renderEnabled.get() && sourceSnapshot != nullptr && sourceSnapshot->getLength() > TimeDuration();
    }

    RenderManager::Job::Ptr EditClip::createSourceRenderJob (const AudioFile& target)
    {
        // Clips with equal hashes share one running job.
        if (auto existing = edit.engine.getRenderManager().findRunningJob (target))
        {
            existing->incReferenceCount();
            return existing;
        }

        RenderManager::Job::Ptr job = new EditRenderJob (edit.engine, target, *renderOptions,
                                                         getSourceID(), isReversed.get());
        job->incReferenceCount();
        job->setJobName (TRANS ("Creating Edit Clip") + ": " + getName());
        return job;
    }

    void EditClip::onSourceRenderDone()
    {
        updateWaveInfo();
        AudioClipBase::onSourceRenderDone();
    }

    juce::String EditClip::getRenderStatusText()
    {
        auto* job = getRenderJob();

        if (job == nullptr || getCurrentSourceFile().existsAsFile())
            return {};

        const auto progress = job->getCurrentTaskProgress();

        if (progress <= 0.0f)
        {
            auto message = TRANS ("Rendering referenced Edits") + "...";
            const auto numJobs = edit.engine.getRenderManager().getNumJobs();

            if (numJobs >= 1)
                message << " (" << numJobs << " " << TRANS ("remaining") << ")";

            return message;
        }

        return TRANS ("Rendering Edit: ") + juce::String (juce::roundToInt (progress * 100.0f)) + "%";
    }

    juce::String EditClip::getClipStatusText()
    {
        if (! getSourceID().isValid())
            return TRANS ("No source set");

        if (renderOptions->getNumTracks() == 0)
            return TRANS ("No tracks selected to render");

        if (! renderEnabled.get())
            return TRANS ("Rendering disabled");

        return {};
    }

    bool EditClip::playsFile (const AudioFile& af)
    {
        if (AudioClipBase::playsFile (af))
            return true;

        return af.getHash() == RenderManager::getRenderFileForHash (edit.engine, edit.getTempDirectory (false),
                                                                    (juce::int64) lastHash).getHash();
    }

    //==============================================================================
    juce::String EditClip::getSelectableDescription()
    {
        return TRANS ("Edit Clip") + " - \"" + getName() + "\"";
    }

    void EditClip::changed()
    {
        generateHash();
        AudioClipBase::changed();
    }

    void EditClip::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (tree == state && property == IDs::renderEnabled)
        {
            renderEnabled.forceUpdateOfCachedValue();
            proxyAllowed = renderEnabled.get();
            stopTimer();
            changed();

            if (renderEnabled.get())
                updateSourceFile();
            else
                cancelCurrentRender();

            return;
        }

        AudioClipBase::valueTreePropertyChanged (tree, property);

        // The reverse setting is part of the render's name.
        if (tree == state && property == IDs::isReversed)
        {
            isReversed.forceUpdateOfCachedValue();
            changed();
        }
    }

    void EditClip::editChanged (EditSnapshot&)
    {
        updateReferencedEdits();
        generateHash();
    }
}
