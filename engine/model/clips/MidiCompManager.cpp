#include "engine/model/clips/MidiCompManager.h"

#include "engine/midi/MidiControllerEvent.h"
#include "engine/midi/MidiList.h"
#include "engine/midi/MidiNote.h"
#include "engine/midi/MidiSysexEvent.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/UIBehaviour.h"

namespace quellmark::engine
{
    MidiCompManager::MidiCompManager (MidiClip& c, const juce::ValueTree& compsTree)
        : CompManager (c, compsTree),
          midiClip (c)
    {
        CRASH_TRACER
        takesTree = midiClip.state.getChildWithName (IDs::TAKES);
    }

    MidiCompManager::~MidiCompManager() = default;

    //==============================================================================
    void MidiCompManager::initialise()
    {
        auto* um = getUndoManager();
        const auto numTakes = midiClip.getNumTakes (true);

        // One TAKE per take list, at the list's index.
        for (int j = 0; j < numTakes; ++j)
        {
            if (takeListTree.getChild (j).isValid())
                continue;

            if (auto* list = midiClip.getTake (j))
            {
                juce::ValueTree take (IDs::TAKE);
                take.setProperty (IDs::isComp, list->isComp(), nullptr);
                takeListTree.addChild (take, j, um);
            }
        }

        for (int j = takeListTree.getNumChildren(); --j >= numTakes;)
            takeListTree.removeChild (j, um);

        // Forget what was built before so that a current comp is built again.
        renderedHash = renderedHash == 0 ? 1 : 0;

        refreshLengthAndRatio();
        renderedTakeIndex = midiClip.getCurrentTake();
        activateTake (renderedTakeIndex);

        renderedHash = computeCompHash (renderedTakeIndex);
        laidOutOffset = 0.0;
        laidOutTimeRatio = timeRatio;

        takeListTree.addListener (this);
        updateClipStateListener();
    }

    juce::int64 MidiCompManager::getTakeHashSeed (int takeIndex) const
    {
        return static_cast<juce::int64> (midiClip.getLoopStartBeats().inUnits() * 264.0)
                 ^ static_cast<juce::int64> (midiClip.getLoopLengthBeats().inUnits() * 153.0)
                 ^ static_cast<juce::int64> (takeIndex);
    }

    double MidiCompManager::getTakeContentLength (int takeIndex) const
    {
        if (midiClip.isLooping())
            return midiClip.getLoopLengthBeats().inUnits();

        if (auto* list = midiClip.getTake (takeIndex))
            return list->getLastBeatPosition().inUnits();

        return 0.0;
    }

    void MidiCompManager::discardCachedSequences()
    {
        loopedSequences.clear();
    }

    MidiList* MidiCompManager::getLoopedTakeSequence (int takeIndex)
    {
        auto* list = midiClip.getTake (takeIndex);

        if (list == nullptr || ! midiClip.isLooping())
            return list;

        const auto index = static_cast<size_t> (takeIndex);

        if (index >= loopedSequences.size())
            loopedSequences.resize (index + 1);

        if (loopedSequences[index] == nullptr)
            loopedSequences[index] = MidiClip::createLoopedSequence (midiClip, *list);

        return loopedSequences[index].get();
    }

    //==============================================================================
    void MidiCompManager::triggerCompRender()
    {
        CRASH_TRACER

        if (! isTakeAComp (midiClip.getCurrentTake()))
            return;

        trimSectionsToLength();

        if (! midiClip.hasAnyTakes())
        {
            renderedHash = 0;
            return;
        }

        const auto takeIndex = midiClip.getCurrentTake();
        const auto hash = computeCompHash (takeIndex);

        if (hash == renderedHash)
            return;

        renderedTakeIndex = takeIndex;
        renderedHash = hash;

        if (isTakeAComp (takeIndex))
            createComp (getActiveTakeState());
        else
            renderedHash = 0;

        if (midiClip.getCurrentTake() != takeIndex)
            midiClip.setCurrentTake (takeIndex);

        midiClip.changed();
        midiClip.edit.restartPlayback();
    }

    void MidiCompManager::createComp (const juce::ValueTree& compTake)
    {
        if (! compTake.isValid())
        {
            midiClip.edit.engine.getUIBehaviour().showWarningMessage (TRANS ("There was a problem creating the MIDI comp"));
            return;
        }

        auto* target = midiClip.getTake (renderedTakeIndex);

        if (target == nullptr)
            return;

        auto* um = getUndoManager();
        target->clear (um);

        const auto numRealTakes = countNonCompTakes();
        const auto loopStart = midiClip.getLoopStartBeats().inUnits();
        double sectionStart = 0.0;

        for (const auto& section : compTake)
        {
            if (! section.hasType (IDs::COMPSECTION))
                continue;

            const auto takeIndex = static_cast<int> (section[IDs::takeIndex]);
            const auto sectionEnd = static_cast<double> (section[IDs::endTime]);
            auto* source = juce::isPositiveAndBelow (takeIndex, numRealTakes) ? getLoopedTakeSequence (takeIndex)
                                                                             : nullptr;

            if (source != nullptr && source != target)
            {
                for (auto* note : source->getNotes())
                {
                    const auto noteStart = note->getStartBeat().inUnits();

                    if (noteStart > sectionEnd)
                        break;

                    const auto noteEnd = noteStart + note->getLengthBeats().inUnits();
                    const auto start = juce::jmax (sectionStart, noteStart);
                    const auto end = juce::jmax (start, juce::jmin (sectionEnd, noteEnd));

                    if (start < end)
                    {
                        MidiNote piece (note->state.createCopy());
                        piece.setStartAndLength (BeatPosition::fromUnits (loopStart + start),
                                                 BeatDuration::fromUnits (end - start), nullptr);
                        target->addNoteCopy (piece, um);
                    }
                }

                for (auto* event : source->getControllerEvents())
                {
                    const auto b = event->getBeatPosition().inUnits();

                    if (b > sectionEnd)
                        break;

                    if (sectionStart < b)
                        target->addControllerEvent (BeatPosition::fromUnits (loopStart + b), event->getType(),
                                                    event->getControllerValue(), event->getMetadata(), um);
                }

                for (auto* event : source->getSysexEvents())
                {
                    const auto b = event->getBeatPosition().inUnits();

                    if (b > sectionEnd)
                        break;

                    if (sectionStart < b)
                        target->addSysexEvent (event->getMessage(), BeatPosition::fromUnits (loopStart + b), um);
                }
            }

            sectionStart = sectionEnd;
        }

        target->setComp (true);
    }

    void MidiCompManager::flattenComp (int takeIndex, bool)
    {
        // Deleting the other takes removes the comp state, which lets the clip drop
        // its last reference to this manager.
        const Ptr keepAlive (this);

        if (midiClip.getCurrentTake() != takeIndex)
            midiClip.setCurrentTake (takeIndex);

        midiClip.deleteUnusedTakesConfirmingWithUser();
    }

    juce::ValueTree MidiCompManager::addNewComp()
    {
        CRASH_TRACER

        auto comp = createEmptyComp();
        comp.setProperty (IDs::isComp, true, nullptr);

        juce::MidiMessageSequence empty;
        midiClip.addTake (empty, 0);

        const auto lastTake = midiClip.getNumTakes (true) - 1;

        if (auto* list = midiClip.getTake (lastTake))
            list->setComp (true);

        takeListTree.appendChild (comp, getUndoManager());
        midiClip.setCurrentTake (lastTake);
        return comp;
    }
}
