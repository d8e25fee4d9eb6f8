#include "engine/model/clips/AudioClipBase.h"

#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/midi/PatternGenerator.h"
#include "engine/selection/SelectionManager.h"

namespace quellmark::engine
{
    void AudioClipBase::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        // The segments depend on the clip's position, which changes without changed() when
        // the clip isn't on a track, and on trees below it (loop info, warp markers, chords).
        dropCachedSegmentList();

        if (tree == state)
        {
            if (property == IDs::fadeInType || property == IDs::fadeOutType
                 || property == IDs::fadeInBehaviour || property == IDs::fadeOutBehaviour
                 || property == IDs::fadeIn || property == IDs::fadeOut
                 || property == IDs::loopStart || property == IDs::loopLength
                 || property == IDs::loopStartBeats || property == IDs::loopLengthBeats
                 || property == IDs::transpose || property == IDs::pitchChange
                 || property == IDs::elastiqueMode || property == IDs::autoPitch
                 || property == IDs::elastiqueOptions || property == IDs::gain
                 || property == IDs::pan || property == IDs::autoCrossfade)
            {
                changed();

                if (property == IDs::autoCrossfade)
                    asyncFunctionCaller.updateAsync (1);
            }
            else if (property == IDs::mute)
            {
                changed();
                markFoldersDirty();
            }
            else if (property == IDs::effectsVisible || property == IDs::autoPitchMode)
            {
            }
            else if (property == IDs::autoTempo)
            {
                autoTempo.forceUpdateOfCachedValue();

                // An undo brings the loop values back itself.
                if (! edit.getUndoManager().isPerformingUndoRedo())
                    convertLoopForAutoTempoChange();

                changed();
            }
            else if (property == IDs::isReversed)
            {
                isReversed.forceUpdateOfCachedValue();

                // Reversed clips take no effects: the list comes and goes with the flag.
                syncClipEffects();

                setCurrentSourceFile (getOriginalSourceFile());

                // A reversed clip plays a reversed copy; clips that always render pick
                // their render file again.
                if (isReversed.get() || wantsRenderedSource())
                    updateSourceFile();

                // An undo brings the mirrored values back itself.
                if (! edit.getUndoManager().isPerformingUndoRedo())
                    mirrorLoopSettings();

                changed();
                SelectionManager::refreshAllPropertyPanels();
            }
            else if (property == IDs::warpTime)
            {
                warpTime.forceUpdateOfCachedValue();

                // Warped clips take no effects: the list comes and goes with the flag.
                syncClipEffects();

                if (! warpTime.get())
                {
                    if (! lastRenderJobFailed && wantsRenderedSource())
                        updateSourceFile();
                    else
                        setCurrentSourceFile (getOriginalSourceFile());
                }

                changed();
            }
            else if (property == IDs::channels)
            {
                channels.forceUpdateOfCachedValue();
                activeChannels = channelSetFromText (channels.get());
                changed();
            }
            else if (property == IDs::proxyAllowed)
            {
                proxyAllowed.forceUpdateOfCachedValue();
                SelectionManager::refreshAllPropertyPanelsShowing (this);
            }
            else
            {
                Clip::valueTreePropertyChanged (tree, property);
            }

            return;
        }

        if (tree.hasType (IDs::WARPMARKER))
        {
            if (property == IDs::warpTime || property == IDs::sourceTime)
                changed();
        }
        else if (isInitialised && isInLoopInfo (tree))
        {
            changed();
        }
    }

    bool AudioClipBase::isInLoopInfo (const juce::ValueTree& tree) const
    {
        for (auto t = tree; t.isValid() && t != state; t = t.getParent())
            if (t.hasType (IDs::LOOPINFO) && t.getParent() == state)
                return true;

        return false;
    }

    void AudioClipBase::valueTreeChildAdded (juce::ValueTree& parentTree, juce::ValueTree& child)
    {
        dropCachedSegmentList();
        Clip::valueTreeChildAdded (parentTree, child);

        if (parentTree == state)
        {
            if (child.hasType (IDs::PLUGIN))
            {
                TrackItem::changed();
            }
            else if (child.hasType (IDs::EFFECTS))
            {
                syncClipEffects();
            }
            else if (child.hasType (IDs::PATTERNGENERATOR))
            {
                patternGenerator = std::make_unique<PatternGenerator> (*this, child);
            }
            else if (child.hasType (IDs::LOOPINFO) && isInitialised)
            {
                loopInfo.state = child;
            }
        }
        else if (child.hasType (IDs::WARPMARKER) || isInLoopInfo (parentTree))
        {
            changed();
        }
    }

    void AudioClipBase::valueTreeChildRemoved (juce::ValueTree& parentTree, juce::ValueTree& child, int index)
    {
        dropCachedSegmentList();
        Clip::valueTreeChildRemoved (parentTree, child, index);

        if (parentTree == state)
        {
            if (child.hasType (IDs::PLUGIN))
            {
                TrackItem::changed();
            }
            else if (child.hasType (IDs::EFFECTS))
            {
                syncClipEffects();
            }
            else if (child.hasType (IDs::PATTERNGENERATOR))
            {
                patternGenerator.reset();
            }
            else if (child.hasType (IDs::LOOPINFO) && isInitialised && child == loopInfo.state)
            {
                // The removed tree belongs to the undo history now and must stay as it
                // was; the clip carries on with fresh loop information.
                loopInfo.state = LoopInfo (edit.engine).state;
            }
        }
        else if (child.hasType (IDs::WARPMARKER) || isInLoopInfo (parentTree))
        {
            changed();
        }
    }

    void AudioClipBase::syncClipEffects()
    {
        auto effectsState = state.getChildWithName (IDs::EFFECTS);
        bool listChanged = false;

        if (effectsState.isValid() && allowsClipEffects())
        {
            if (clipEffects == nullptr)
            {
                clipEffects = std::make_unique<ClipEffects> (effectsState, *this);
                listChanged = true;
            }
        }
        else if (clipEffects != nullptr)
        {
            clipEffects.reset();
            setCurrentSourceFile (getOriginalSourceFile());
            listChanged = true;
        }

        if (listChanged)
            changed();

        // A changed effect chain may make a failed render worth trying again.
        lastRenderJobFailed = false;
        startProxyCheck();
    }

    void AudioClipBase::onSourceRenderDone()
    {
        changed();

        if (clipEffects != nullptr)
            clipEffects->sendSourceChanged();
    }

    void AudioClipBase::flushStateToValueTree()
    {
        Clip::flushStateToValueTree();

        if (clipEffects != nullptr)
            for (auto* effect : clipEffects->getEffects())
                effect->storeStateInTree();
    }

    void AudioClipBase::valueTreeChildOrderChanged (juce::ValueTree& parentTree, int oldIndex, int newIndex)
    {
        // Reordered chords of the pattern generator change the segments.
        dropCachedSegmentList();
        Clip::valueTreeChildOrderChanged (parentTree, oldIndex, newIndex);
    }

    void AudioClipBase::valueTreeParentChanged (juce::ValueTree& tree)
    {
        Clip::valueTreeParentChanged (tree);

        if (tree == state)
            asyncFunctionCaller.updateAsync (1);
    }
}
