#include "engine/model/clips/WaveAudioClip.h"

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/CompManagerRegistry.h"
#include "engine/model/clips/ReverseRenderJob.h"
#include "engine/model/clips/WaveCompManager.h"
#include "engine/model/clips/WarpTimeManager.h"
#include "engine/model/clips/WarpTimeRenderJob.h"
#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/utilities/Engine.h"

#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/model/edit/ClipSourceReference.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimeSigSetting.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/RunOnMessageThread.h"
#include "engine/utilities/UIBehaviour.h"

namespace quellmark::engine
{
    namespace
    {
        bool isCompTake (const juce::ValueTree& take)
        {
            return static_cast<bool> (take.getProperty (IDs::isComp, false));
        }

        Project::Ptr findProjectOf (const Edit& edit)
        {
            return edit.engine.getProjectManager().findProjectWithId (edit.getProjectItemID().getProjectID());
        }
    }

    //==============================================================================
    WaveAudioClip::WaveAudioClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : AudioClipBase (v, id, Type::wave, owner)
    {
    }

    WaveAudioClip::~WaveAudioClip()
    {
        notifyListenersOfDeletion();
        releaseCompManager();
    }

    void WaveAudioClip::initialise()
    {
        AudioClipBase::initialise();

        if (getTakesState().isValid())
            runOnMessageThreadAndWait ([this]
            {
                getCompManager();
                sourceMediaChanged();
            });
    }

    juce::String WaveAudioClip::getSelectableDescription()
    {
        return TRANS ("Audio Clip") + " - \"" + getName() + "\"";
    }

    juce::int64 WaveAudioClip::getContentHash() const
    {
        auto hash = AudioFile (edit.engine, getOriginalSourceFile()).getHash()
                      ^ (isReversed.get() ? (juce::int64) 768 : 0);

        if (auto* effects = getClipEffects(); effects != nullptr && allowsClipEffects())
            hash ^= effects->getCurrentChainHash();

        if (warpTime.get())
            if (auto wtm = const_cast<WaveAudioClip*> (this)->getWarpTimeManager())
                hash ^= wtm->getHash();

        return hash;
    }

    bool WaveAudioClip::wantsRenderedSource() const
    {
        if (getStretchMode() == TimeStretcher::melodyne)
            return false;

        const bool warps = warpTime.get() && proxyAllowed.get() && ! edit.hasRole (Edit::roleNoClipEffectRenders);

        const bool hasEffects = getClipEffects() != nullptr && allowsClipEffects();

        if (! (isReversed.get() || warps || hasEffects))
            return false;

        return AudioFile (edit.engine, getOriginalSourceFile()).getInfo().sampleRate > 0.0;
    }

    RenderManager::Job::Ptr WaveAudioClip::createSourceRenderJob (const AudioFile& target)
    {
        auto& rm = edit.engine.getRenderManager();
        RenderManager::Job::Ptr job;

        if (auto* effects = getClipEffects(); effects != nullptr && allowsClipEffects())
        {
            job = rm.findRunningJob (target);

            if (job == nullptr)
                job = effects->createRenderJob (target, AudioFile (edit.engine, getOriginalSourceFile()));

            job->setJobName (TRANS ("Rendering Clip Effects") + ": " + getName());
        }
        else if (isReversed.get())
        {
            job = RenderManager::getOrCreateRenderJob (edit.engine, target, getOriginalSourceFile());
            job->setJobName (TRANS ("Reversing") + ": " + getName());
        }
        else if (warpTime.get())
        {
            job = rm.findOrCreateJob ([&target] (RenderManager::Job& j) { return j.destination.getHash() == target.getHash(); },
                                      [this, &target] { return RenderManager::Job::Ptr (new WarpTimeRenderJob (*this, getOriginalSourceFile(), target)); });
            job->setJobName (TRANS ("Warping") + ": " + getName());
        }

        // The caller holds one user of the job.
        if (job != nullptr)
            job->incReferenceCount();

        return job;
    }

    juce::String WaveAudioClip::getRenderStatusText()
    {
        auto* job = getRenderJob();

        if (job == nullptr || getPlayedAudioFile().getInfo().sampleRate > 0.0)
            return {};

        const auto label = getClipEffects() != nullptr ? TRANS ("Rendering effects")
                                                       : (warpTime.get() ? TRANS ("Warping") : TRANS ("Reversing"));
        const auto progress = job->getCurrentTaskProgress();

        if (progress < 0.0f)
            return label + "...";

        return label + ": " + juce::String (juce::roundToInt (progress * 100.0f)) + "%";
    }

    juce::Array<ProjectItemID> WaveAudioClip::listTakeItems() const
    {
        juce::Array<ProjectItemID> ids;

        for (auto take : state.getChildWithName (IDs::TAKES))
            if (take.hasType (IDs::TAKE) && take.hasProperty (IDs::source))
                ids.add (ProjectItemID::fromString (take[IDs::source].toString()));

        return ids;
    }

    void WaveAudioClip::sourceMediaChanged()
    {
        AudioClipBase::sourceMediaChanged();

        // A comp has no file of its own: the clip plays its render. Other sources may
        // name project items, which the edit's path resolver doesn't know.
        if (heldCompManager != nullptr && currentTakeIsComp())
            setCurrentSourceFile (juce::File (heldCompManager->getCompRenderPath()));
        else
            setCurrentSourceFile (Edit::resolveSourceFile (edit, sourceFileReference.get()));

        // A new source is worth a new render even if the last one failed.
        lastRenderJobFailed = false;

        if (isInitialised && wantsRenderedSource())
            updateSourceFile();
    }

    void WaveAudioClip::fillLoopInfoDefaults()
    {
        fillLoopInfoTimeSignature();

        if (loopInfo.getNumBeats() == 0.0)
        {
            const auto info = AudioFile (edit.engine, getCurrentSourceFile()).getInfo();

            if (info.sampleRate > 0.0)
                loopInfo.setDoubleProperty (IDs::numBeats, edit.getTempoSequence().getBpmAt (getPosition().getStart()) / 60.0
                                                              * (double) info.lengthInSamples / info.sampleRate);
        }
    }

    //==============================================================================
    WaveCompManager& WaveAudioClip::getCompManager()
    {
        if (heldCompManager == nullptr)
        {
            CRASH_TRACER
            auto manager = CompManagerRegistry::getOrCreate (edit.engine.getCompManagerRegistry(), *this);
            heldCompManager = dynamic_cast<WaveCompManager*> (manager.get());
            jassert (heldCompManager != nullptr);
            heldCompManager->initialise();
        }

        return *heldCompManager;
    }

    void WaveAudioClip::releaseCompManager()
    {
        heldCompManager = nullptr;
    }

    void WaveAudioClip::clearTakes()
    {
        auto takes = getTakesState();

        if (! takes.getChildWithName (IDs::TAKE).isValid())
            return;

        state.removeChild (takes, &edit.getUndoManager());
        releaseCompManager();

        // A comp's render was played in place of the source; the clip plays its own
        // source again.
        sourceMediaChanged();
        changed();
    }

    juce::StringArray WaveAudioClip::getTakeDescriptions() const
    {
        CRASH_TRACER
        juce::StringArray descriptions;
        auto& projects = edit.engine.getProjectManager();
        int number = 0, numComps = 0;

        for (auto take : getTakesState())
        {
            if (! take.hasType (IDs::TAKE) || ! take.hasProperty (IDs::source))
                continue;

            const auto prefix = juce::String (++number) + ". ";

            if (heldCompManager != nullptr && isCompTake (take))
                descriptions.add (prefix + TRANS ("Comp") + " #" + juce::String (++numComps));
            else if (auto item = projects.getProjectItem (ProjectItemID::fromString (take[IDs::source].toString())))
                descriptions.add (prefix + item->getName());
            else
                descriptions.add (prefix + "<" + TRANS ("Deleted") + ">");
        }

        return descriptions;
    }

    void WaveAudioClip::setCurrentTake (int index)
    {
        CRASH_TRACER
        auto takes = getTakesState();
        const int numTakes = takes.getNumChildren();

        if (numTakes == 0)
            return;

        index = juce::jlimit (0, numTakes - 1, index);
        auto take = takes.getChild (index);
        const auto sourceText = take[IDs::source].toString();
        const auto id = ProjectItemID::fromString (sourceText);
        cachedTakeIndex = -2;
        ClipSourceReference source (edit, state, IDs::source);

        if (isCompTake (take) || (id.isValid() && edit.engine.getProjectManager().getProjectItem (id) != nullptr))
        {
            source.setToProjectItem (id);
        }
        else if (id.isInvalid() && Edit::resolveSourceFile (edit, sourceText).existsAsFile())
        {
            // Takes recorded outside a project name their file; the clip names it the same way.
            const auto oldFile = source.getFile();
            source.source = sourceText;

            if (source.getFile() != oldFile)
                edit.restartPlayback();
        }
        else
        {
            // The take's project may just not be open, or its file may come back: keep it.
            return;
        }

        // Activating a take may set the current take again; that inner call mustn't
        // activate once more (two takes of one item would bounce between each other).
        if (! isSettingCurrentTake)
        {
            const juce::ScopedValueSetter<bool> svs (isSettingCurrentTake, true);
            getCompManager().activateTake (index);
        }
    }

    int WaveAudioClip::getCurrentTake() const
    {
        if (cachedTakeIndex == -2)
        {
            // A project item's id is compared in its normal form, a file's path as written.
            const auto sourceText = sourceFileReference.get();
            const auto id = ProjectItemID::fromString (sourceText);
            const auto source = id.isValid() ? id.toString() : sourceText;
            const auto takes = getTakesState();
            cachedTakeIndex = -1;

            for (int i = takes.getNumChildren(); --i >= 0;)
            {
                if (takes.getChild (i)[IDs::source].toString() == source)
                {
                    cachedTakeIndex = i;
                    break;
                }
            }
        }

        return cachedTakeIndex;
    }

    int WaveAudioClip::getNumTakes (bool includeComps)
    {
        if (includeComps)
            return getTakesState().getNumChildren();

        return hasAnyTakes() ? getCompManager().countNonCompTakes() : 0;
    }

    bool WaveAudioClip::currentTakeIsComp() const
    {
        return hasAnyTakes() && isCompTake (getTakesState().getChild (getCurrentTake()));
    }

    bool WaveAudioClip::isCurrentTakeComp()
    {
        return currentTakeIsComp();
    }

    Clip::Array WaveAudioClip::unpackTakes (bool toNewTracks)
    {
        CRASH_TRACER
        Clip::Array newClips;
        auto* track = getTrack();

        if (track == nullptr)
            return newClips;

        const bool wasShowingTakes = showingTakes.get();

        if (wasShowingTakes)
            showingTakes = false;

        const auto tracks = getAllTracks (edit);
        const auto descriptions = getTakeDescriptions();
        int position = track->getIndexInEditTrackList();
        Track* previous = track;
        int entry = -1;

        for (auto take : getTakesState())
        {
            if (! take.hasType (IDs::TAKE) || ! take.hasProperty (IDs::source))
                continue;

            ++entry;

            if (isCompTake (take))
                continue;

            ++position;
            auto* target = dynamic_cast<AudioTrack*> (tracks[position]);

            if (toNewTracks || target == nullptr)
            {
                auto* enclosing = previous->getParentTrack();
                target = edit.insertNewAudioTrack ({ enclosing != nullptr ? enclosing->itemID : EditItemID(), previous->itemID },
                                                   nullptr).get();

                if (target == nullptr)
                    continue;
            }

            if (auto* clip = insertWaveClip (*target, descriptions[entry], ProjectItemID::fromString (take[IDs::source].toString()),
                                             getPosition(), DeleteExistingClips::no))
                newClips.add (clip);

            previous = target;
        }

        if (wasShowingTakes)
            showingTakes = true;

        return newClips;
    }

    void WaveAudioClip::copyPropertiesFrom (Clip& other)
    {
        auto* otherWave = dynamic_cast<WaveAudioClip*> (&other);

        if (otherWave == nullptr)
            return;

        AudioClipBase::copyPropertiesFrom (other);

        if (auto takes = getTakesState(); takes.isValid())
        {
            if (auto otherTakes = otherWave->getTakesState(); otherTakes.isValid())
            {
                takes.copyPropertiesAndChildrenFrom (otherTakes, nullptr);
            }
            else
            {
                takes.removeAllProperties (nullptr);
                takes.removeAllChildren (nullptr);
            }
        }

        changed();
    }

    void WaveAudioClip::appendTake (const juce::String& sourceText)
    {
        auto* um = &edit.getUndoManager();
        auto takes = getTakesState();

        if (! takes.isValid())
        {
            takes = juce::ValueTree (IDs::TAKES);
            state.appendChild (takes, um);
        }

        takes.appendChild (juce::ValueTree (IDs::TAKE, { { IDs::source, sourceText } }), um);
    }

    void WaveAudioClip::addTakeWithId (ProjectItemID id)
    {
        appendTake (id.toString());
    }

    void WaveAudioClip::addTakeWithFile (const juce::File& f)
    {
        appendTake (getSourceTextForFile (edit, f, true));
    }

    bool WaveAudioClip::isTakeItemUsedElsewhere (ProjectItemID id) const
    {
        // This clip's own source always counts, even where the clip is on no track.
        if (ProjectItemID::fromString (sourceFileReference.get()) == id)
            return true;

        for (auto* clipTrack : getClipTracks (edit))
        {
            for (auto* clip : clipTrack->getClips())
            {
                if (ProjectItemID::fromString (clip->state[IDs::source].toString()) == id)
                    return true;

                if (clip != this)
                    if (auto* wave = dynamic_cast<WaveAudioClip*> (clip))
                        if (wave->listTakeItems().contains (id))
                            return true;
            }
        }

        return false;
    }

    void WaveAudioClip::deleteAllUnusedTakes (bool deleteSourceFiles)
    {
        CRASH_TRACER
        const auto ids = listTakeItems();
        auto project = findProjectOf (edit);

        if (project != nullptr)
        {
            auto* um = &edit.getUndoManager();
            bool anyFailed = false;

            for (int i = ids.size(); --i >= 0;)
            {
                const auto id = ids.getUnchecked (i);

                if (isTakeItemUsedElsewhere (id))
                    continue;

                if (deleteSourceFiles && project->getProjectItemForID (id) != nullptr
                     && ! project->removeProjectItem (id, true))
                {
                    anyFailed = true;   // the take stays with its item
                    continue;
                }

                auto takes = getTakesState();

                for (auto take : takes)
                {
                    if (ProjectItemID::fromString (take[IDs::source].toString()) == id)
                    {
                        takes.removeChild (take, um);
                        break;
                    }
                }
            }

            clearTakes();

            if (anyFailed)
                edit.engine.getUIBehaviour().showWarningAlert (TRANS ("Delete Unused Takes"),
                                                               TRANS ("Some of the wave files couldn't be deleted"));
        }

        if (! hasAnyTakes())
            releaseCompManager();
    }

    void WaveAudioClip::deleteAllUnusedTakesConfirmingWithUser()
    {
        CRASH_TRACER
        const bool flattening = currentTakeIsComp();
        const auto question = "\n\n" + TRANS ("Are you sure you want to do this?");

        const auto title = flattening ? TRANS ("Flatten Takes") : TRANS ("Delete Unused Takes");
        const auto text = (flattening ? TRANS ("This will permanently remove all takes in this clip, replacing it with the current comp. "
                                               "This operation can not be undone.")
                                      : TRANS ("This will permanently delete all wave files that are listed as takes in this clip, "
                                               "apart from the ones currently being used."))
                            + question;

        bool deleteSourceFiles = false;

        if (! edit.engine.getUIBehaviour().showOkCancelAlertBoxWithToggle (title, text, TRANS ("Delete Source Files?"),
                                                                          TRANS ("(This will also delete these from any other Edits in this project)"),
                                                                          deleteSourceFiles))
            return;

        if (flattening)
            getCompManager().flattenComp (getCurrentTake(), deleteSourceFiles);
        else
            deleteAllUnusedTakes (deleteSourceFiles);
    }

    //==============================================================================
    juce::File WaveAudioClip::getOriginalSourceFile() const
    {
        if (heldCompManager != nullptr && currentTakeIsComp())
            return juce::File (heldCompManager->getCompRenderPath());

        return Edit::resolveSourceFile (edit, sourceFileReference.get());
    }

    bool WaveAudioClip::playsFile (const AudioFile& af)
    {
        if (AudioClipBase::playsFile (af))
            return true;

        if (! hasAnyTakes() || heldCompManager == nullptr || af.isNull())
            return false;

        const auto compPath = heldCompManager->getCompRenderPath();
        return compPath.isNotEmpty() && compPath == af.getFile().getFullPathName();
    }

    void WaveAudioClip::reassignReferencedItem (const ItemReference& item, ProjectItemID newItemID, double newStartTime)
    {
        if (! hasAnyTakes())
        {
            AudioClipBase::reassignReferencedItem (item, newItemID, newStartTime);
            return;
        }

        // The referenced items leave out takes named by a file, so the take is looked
        // up among the TAKE children themselves.
        auto takes = getTakesState();
        int index = -1;

        for (int i = 0; i < takes.getNumChildren(); ++i)
        {
            const auto take = takes.getChild (i);

            if (take.hasType (IDs::TAKE) && ProjectItemID::fromString (take[IDs::source].toString()) == item.itemID)
            {
                index = i;
                break;
            }
        }

        if (index < 0)
            return;

        auto* um = &edit.getUndoManager();
        const bool isCurrent = index == getCurrentTake();

        takes.getChild (index).setProperty (IDs::source, newItemID.toString(), um);

        if (isCurrent)
            sourceFileReference = newItemID.toString();

        if (index == 0)
        {
            const auto shift = TimeDuration::fromUnits (newStartTime / getSpeedRatio());

            if (isLooping())
                loopStart = loopStart.get() - shift;
            else
                setOffset (getPosition().getOffset() - shift);
        }
    }

    //==============================================================================
    void WaveAudioClip::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        // Cleared first: the base's reaction to a new source asks for the current take.
        if (tree == state && property == IDs::source)
            cachedTakeIndex = -2;

        AudioClipBase::valueTreePropertyChanged (tree, property);
    }

    void WaveAudioClip::valueTreeChildAdded (juce::ValueTree& parentTree, juce::ValueTree& child)
    {
        if (parentTree.hasType (IDs::TAKES) || child.hasType (IDs::TAKES))
            cachedTakeIndex = -2;

        AudioClipBase::valueTreeChildAdded (parentTree, child);
    }

    void WaveAudioClip::valueTreeChildRemoved (juce::ValueTree& parentTree, juce::ValueTree& child, int index)
    {
        if (parentTree.hasType (IDs::TAKES) || child.hasType (IDs::TAKES))
            cachedTakeIndex = -2;

        AudioClipBase::valueTreeChildRemoved (parentTree, child, index);
    }

    void WaveAudioClip::valueTreeChildOrderChanged (juce::ValueTree& parentTree, int oldIndex, int newIndex)
    {
        if (parentTree.hasType (IDs::TAKES))
            cachedTakeIndex = -2;

        AudioClipBase::valueTreeChildOrderChanged (parentTree, oldIndex, newIndex);
    }
}
