#include "engine/model/clips/MidiClip.h"

#include "engine/midi/MidiList.h"
#include "engine/midi/PatternGenerator.h"
#include "engine/model/clips/CompManagerRegistry.h"
#include "engine/model/clips/MidiCompManager.h"
#include "engine/model/edit/GrooveTemplate.h"
#include "engine/model/edit/GrooveTemplateManager.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/TrackInsertPoint.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"
#include "engine/utilities/UIBehaviour.h"

namespace quellmark::engine
{
    MidiClip::MidiClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : Clip (v, owner, id, Type::midi)
    {
        auto* um = &edit.getUndoManager();
        level.dbGain.referTo (state, IDs::volDb, um);
        level.mute.referTo (state, IDs::mute, um);
        proxyAllowed.referTo (state, IDs::proxyAllowed, um, 1);
        grooveStrength.referTo (state, IDs::grooveStrength, um, 0.1f);
        loopStartBeats.referTo (state, IDs::loopStartBeats, um, BeatPosition());
        loopLengthBeats.referTo (state, IDs::loopLengthBeats, um, BeatDuration());
        originalLength.referTo (state, IDs::originalLength, um, BeatDuration());
        sendProgramChange.referTo (state, IDs::sendProgramChange, um, true);
        sendBankChange.referTo (state, IDs::sendBankChange, um, true);
        mpeMode.referTo (state, IDs::mpeMode, um, false);
        currentTakeIndex.referTo (state, IDs::currentTake, um, 0);
        loopedSequenceType.referTo (state, IDs::loopedSequenceType, um,
                                    juce::jlimit (0, 1, edit.engine.getEngineBehaviour().getDefaultLoopedSequenceType()));

        auto quantisationState = state.getChildWithName (IDs::QUANTISATION);

        if (! quantisationState.isValid())
        {
            quantisationState = juce::ValueTree (IDs::QUANTISATION);
            state.addChild (quantisationState, -1, um);
        }

        quantisation = std::make_unique<QuantisationType> (quantisationState, um);

        if (state.hasProperty (IDs::quantisation))
            quantisation->typeName = state[IDs::quantisation].toString();

        grooveState = state.getChildWithName (IDs::GROOVE);

        if (! grooveState.isValid())
        {
            grooveState = juce::ValueTree (IDs::GROOVE);
            state.addChild (grooveState, -1, um);
        }

        grooveTemplate.referTo (grooveState, IDs::current, um, {});

        if (auto generatorState = state.getChildWithName (IDs::PATTERNGENERATOR); generatorState.isValid())
            patternGenerator = std::make_unique<PatternGenerator> (*this, generatorState);
    }

    MidiClip::~MidiClip()
    {
        notifyListenersOfDeletion();
        compManager = nullptr;
        patternGenerator.reset();
        loopedSequence.reset();
        quantisation.reset();
        takes.clear();
    }

    //==============================================================================
    void MidiClip::initialise()
    {
        Clip::initialise();

        const auto takesState = state.getChildWithName (IDs::TAKES);

        if (takesState.getNumChildren() == 0 && ! state.getChildWithName (IDs::SEQUENCE).isValid())
        {
            state.addChild (MidiList::createMidiList(), -1, &edit.getUndoManager());
            currentTakeIndex = 0;
        }
        else
        {
            rebuildTakes();

            if (takesState.getNumChildren() == 0)
                currentTakeIndex = 0;
        }

        // A clip can carry its own groove template; one the engine doesn't know yet is
        // added to the engine's templates so that the clip plays it.
        auto& grooves = edit.engine.getGrooveTemplateManager();
        const auto grooveName = grooveTemplate.get();

        if (grooveName.isNotEmpty() && grooves.getTemplateByName (grooveName) == nullptr && grooveState.getNumChildren() > 0)
        {
            if (auto xml = grooveState.getChild (0).createXml())
            {
                const GrooveTemplate own (xml.get());

                if (! own.isEmpty())
                    grooves.storeTemplate (-1, own);
            }
        }

        setSpeedRatio (1.0);
    }

    const GrooveTemplate* MidiClip::getActiveGrooveTemplate() const
    {
        const auto* groove = edit.engine.getGrooveTemplateManager().getTemplateByName (grooveTemplate.get());
        return groove != nullptr && ! groove->isEmpty() ? groove : nullptr;
    }

    bool MidiClip::usesGrooveStrength() const
    {
        const auto* groove = getActiveGrooveTemplate();
        return groove != nullptr && groove->parameterized;
    }

    void MidiClip::tempoOrPitchChanged()
    {
        // Notes generated from the chords or the key follow them.
        if (patternGenerator != nullptr)
            patternGenerator->triggerAutoUpdate();

        state.sendPropertyChangeMessage (IDs::mute);
    }

    bool MidiClip::canBeAddedTo (ClipOwner& owner)
    {
        return canContainMIDI (owner);
    }

    juce::Colour MidiClip::getDefaultColour() const
    {
        return juce::Colours::red.withHue (1.0f / 3.0f);
    }

    juce::String MidiClip::getSelectableDescription()
    {
        return TRANS ("MIDI Clip") + " - \"" + getName() + "\"";
    }

    AudioTrack* MidiClip::getAudioTrack() const
    {
        return dynamic_cast<AudioTrack*> (getTrack());
    }

    MidiClip::LoopedSequenceType MidiClip::getLoopedSequenceType() const
    {
        return (LoopedSequenceType) juce::jlimit (0, 1, loopedSequenceType.get());
    }

    void MidiClip::setQuantisation (const QuantisationType& other)
    {
        const auto otherName = other.getTypeName (false);

        if (otherName != quantisation->getTypeName (false))
        {
            quantisation->amount = other.amount.get();
            quantisation->typeName = otherName;
        }
    }

    //==============================================================================
    MidiList& MidiClip::getSequence() const
    {
        if (takes.isEmpty())
        {
            static MidiList emptyList;
            return emptyList;
        }

        return *takes.getUnchecked (getCurrentTake());
    }

    MidiList& MidiClip::getSequenceLooped()
    {
        CRASH_TRACER

        if (! isLooping())
            return getSequence();

        if (loopedSequence == nullptr)
            loopedSequence = createLoopedSequence (*this, getSequence());

        return *loopedSequence;
    }

    std::unique_ptr<MidiList> MidiClip::createLoopedSequence (const MidiClip& clip, const MidiList& source)
    {
        CRASH_TRACER

        const auto loopLength = clip.getLoopLengthBeats().inUnits();
        const auto loopStart = clip.getLoopStartBeats().inUnits();
        auto tree = MidiList::createMidiList();

        if (loopLength > 0.0)
        {
            const auto repetitions = (int) std::ceil (clip.getOffsetInBeats().inUnits() / loopLength)
                                   + (int) std::ceil (clip.getLengthInBeats().inUnits() / loopLength);

            for (int g = 0; g < repetitions; ++g)
            {
                const auto windowStart = g * loopLength;
                const auto windowEnd = windowStart + loopLength;
                const auto inWindow = [&] (double p) { return p >= windowStart && p < windowEnd; };

                for (auto* note : source.getNotes())
                {
                    auto p = windowStart + note->getStartBeat().inUnits() - loopStart;
                    auto n = note->getLengthBeats().inUnits();

                    if (p < windowStart)
                    {
                        n -= windowStart - p;
                        p = windowStart;
                    }

                    if (p + n > windowEnd)
                        n = windowEnd - p;

                    if (inWindow (p) && n > 0.0)
                    {
                        auto copy = note->state.createCopy();
                        copy.setProperty (IDs::b, p, nullptr);
                        copy.setProperty (IDs::l, n, nullptr);
                        tree.appendChild (copy, nullptr);
                    }
                }

                // Sysex and controller events are only moved; those outside the range are dropped.
                const auto copyEventsInWindow = [&] (const auto& events, const juce::Identifier& positionProperty)
                {
                    for (auto* event : events)
                    {
                        const auto p = event->getBeatPosition().inUnits() - loopStart + windowStart;

                        if (inWindow (p))
                        {
                            auto copy = event->state.createCopy();
                            copy.setProperty (positionProperty, p, nullptr);
                            tree.appendChild (copy, nullptr);
                        }
                    }
                };

                copyEventsInWindow (source.getSysexEvents(), IDs::time);
                copyEventsInWindow (source.getControllerEvents(), IDs::b);
            }
        }

        auto result = std::make_unique<MidiList> (tree, nullptr);
        result->setMidiChannel (source.getMidiChannel());
        return result;
    }

    void MidiClip::invalidateLoopedSequence()
    {
        loopedSequence.reset();
        changed();
    }

    //==============================================================================
    TimePosition MidiClip::getLoopStart() const
    {
        const auto beatsPerSecond = edit.getTempoSequence().getBpmAt (getPosition().getStart()) / 60.0;
        return TimePosition::fromUnits (loopStartBeats.get().inUnits() / beatsPerSecond);
    }

    TimeDuration MidiClip::getLoopLength() const
    {
        const auto beatsPerSecond = edit.getTempoSequence().getBpmAt (getPosition().getStart()) / 60.0;
        return TimeDuration::fromUnits (loopLengthBeats.get().inUnits() / beatsPerSecond);
    }

    void MidiClip::setLoopRangeBeats (BeatRange range)
    {
        const auto newStart = BeatPosition::fromUnits (juce::jmax (0.0, range.getStart().inUnits()));
        const auto newLength = BeatDuration::fromUnits (juce::jmax (0.0, range.getLength().inUnits()));

        if (newStart == loopStartBeats.get() && newLength == loopLengthBeats.get())
            return;

        if (getSpeedRatio() != 1.0)
            setSpeedRatio (1.0);

        if (! isLooping())
            originalLength = getLengthInBeats();

        loopStartBeats = newStart;
        loopLengthBeats = newLength;
    }

    void MidiClip::setLoopRange (TimeRange range)
    {
        auto& ts = edit.getTempoSequence();
        const auto startOfClip = getPosition().getStart();
        const auto start = range.getStart().inUnits() * ts.getBpmAt (startOfClip) / 60.0;
        const auto length = ts.toBeats (startOfClip + range.getLength()) - ts.toBeats (startOfClip);

        setLoopRangeBeats ({ BeatPosition::fromUnits (start), length });
    }

    void MidiClip::setNumberOfLoops (int numLoops)
    {
        if (! isLooping())
            originalLength = getLengthInBeats();

        const auto offsetBeats = BeatPosition() + getOffsetInBeats();
        setLoopRangeBeats ({ offsetBeats, offsetBeats + originalLength.get() });

        setEnd (getTimeOfBeatFromStart (BeatDuration::fromUnits (numLoops * originalLength.get().inUnits())), true);
        setOffset ({});
    }

    void MidiClip::disableLooping()
    {
        if (! isLooping())
            return;

        const auto pos = getPosition();
        const auto newEnd = juce::jmin (pos.getEnd(), getTimeOfBeatFromStart (loopLengthBeats.get()));
        const auto newStart = juce::jmin (pos.getStart(), newEnd);
        const auto newOffset = getTimeOfBeatFromStart (getOffsetInBeats() + (loopStartBeats.get() - BeatPosition())) - newStart;

        setLoopRange ({});
        setPosition ({ { newStart, newEnd }, newOffset });
    }

    void MidiClip::rescale (TimePosition pivot, double factor)
    {
        if (factor != 1.0 && factor > 0.001 && factor < 1000.0)
        {
            auto* um = &edit.getUndoManager();
            auto& sequence = getSequence();

            for (auto* note : sequence.getNotes())
                note->setStartAndLength (BeatPosition::fromUnits (note->getStartBeat().inUnits() * factor),
                                         BeatDuration::fromUnits (note->getLengthBeats().inUnits() * factor), um);

            for (auto* controller : sequence.getControllerEvents())
                controller->setBeatPosition (BeatPosition::fromUnits (controller->getBeatPosition().inUnits() * factor), um);

            for (auto* sysex : sequence.getSysexEvents())
                sysex->setBeatPosition (BeatPosition::fromUnits (sysex->getBeatPosition().inUnits() * factor), um);
        }

        const auto loopStart = loopStartBeats.get().inUnits();
        const auto loopEnd = loopStart + loopLengthBeats.get().inUnits();
        setLoopRangeBeats ({ BeatPosition::fromUnits (loopStart * factor), BeatPosition::fromUnits (loopEnd * factor) });

        Clip::rescale (pivot, factor);
    }

    //==============================================================================
    void MidiClip::extendStart (TimePosition newStart)
    {
        auto& ts = edit.getTempoSequence();
        const auto pos = getPosition();
        const auto newBeat = ts.toBeats (newStart);
        const auto oldBeat = ts.toBeats (pos.getStart());

        const auto start = TimePosition::fromUnits (juce::jlimit (0.0, 172800.0, newStart.inUnits()));
        setPosition ({ { start, juce::jmax (start, pos.getEnd()) }, pos.getOffset() });

        if (oldBeat > newBeat)
            getSequence().moveAllBeatPositions (oldBeat - newBeat, &edit.getUndoManager());
    }

    void MidiClip::putIntoTake (MidiList& take, juce::MidiMessageSequence& sequence, MidiRecordingMode mode)
    {
        const auto contentStart = getPosition().getStartOfSource();
        auto* um = &edit.getUndoManager();

        if (mode == 0)
        {
            const auto channel = take.getMidiChannel().getChannelNumber();

            for (auto* event : sequence)
                if (event->message.getRawDataSize() > 0 && event->message.getRawData()[0] < 0xf0)
                    event->message.setChannel (channel);

            take.importFromSequence (sequence, &edit, contentStart, um);
        }
        else if (mode == 1)
        {
            take.importMpeSequence (sequence, &edit, contentStart, um);
        }
    }

    void MidiClip::mergeInMidiSequence (juce::MidiMessageSequence& sequence, MidiRecordingMode mode)
    {
        if (! takes.isEmpty())
            putIntoTake (getSequence(), sequence, mode);

        changed();
    }

    void MidiClip::legatoNote (MidiNote& note, const juce::Array<MidiNote*>& notesSortedByStart,
                               BeatPosition lastNoteEnd, juce::UndoManager* um)
    {
        const auto start = note.getQuantisedStartInClip (*this);

        for (int i = notesSortedByStart.indexOf (&note) + 1; i < notesSortedByStart.size(); ++i)
        {
            const auto nextStart = notesSortedByStart.getUnchecked (i)->getQuantisedStartInClip (*this);

            if (nextStart == start)
                continue;

            if (nextStart > start)
                note.setStartAndLength (note.getStartBeat(), nextStart - start, um);

            return;
        }

        const auto& notes = getSequence().getNotes();

        if (! notes.isEmpty() && notes.getLast() == &note)
            note.setStartAndLength (note.getStartBeat(), lastNoteEnd - start, um);
    }

    //==============================================================================
    int MidiClip::getCurrentTake() const
    {
        return juce::jlimit (0, juce::jmax (0, takes.size() - 1), currentTakeIndex.get());
    }

    void MidiClip::setCurrentTake (int index)
    {
        if (index != currentTakeIndex.get() && juce::isPositiveAndBelow (index, takes.size()))
            currentTakeIndex = index;
    }

    int MidiClip::getNumTakes (bool includeComps)
    {
        if (includeComps)
            return takes.size();

        if (! hasAnyTakes())
            return 0;

        int numBeforeFirstComp = 0;

        while (numBeforeFirstComp < takes.size() && ! takes.getUnchecked (numBeforeFirstComp)->isComp())
            ++numBeforeFirstComp;

        return numBeforeFirstComp;
    }

    bool MidiClip::isCurrentTakeComp()
    {
        return hasAnyTakes() && getSequence().isComp();
    }

    juce::StringArray MidiClip::getTakeDescriptions() const
    {
        juce::StringArray names;
        int numComps = 0;

        for (int i = 0; i < takes.size(); ++i)
        {
            if (takes.getUnchecked (i)->isComp())
                names.add (juce::String (i + 1) + ". " + TRANS ("Comp") + " #" + juce::String (++numComps));
            else
                names.add (juce::String (i + 1) + ". " + TRANS ("Take") + " #" + juce::String (i + 1));
        }

        return names;
    }

    Clip::Array MidiClip::unpackTakes (bool toNewTracks)
    {
        CRASH_TRACER
        Clip::Array newClips;
        auto* current = getTrack();

        if (current == nullptr)
            return newClips;

        const bool wasShowingTakes = showingTakes.get();

        if (wasShowingTakes)
            showingTakes = false;

        auto index = current->getIndexInEditTrackList();
        const auto tracks = getAllTracks (edit);
        const auto range = getPosition().time;

        for (int j = 0; j < takes.size(); ++j)
        {
            auto* take = takes.getUnchecked (j);

            if (take->isComp())
                continue;

            if (toNewTracks)
                ++index;

            AudioTrack* target = toNewTracks ? nullptr : dynamic_cast<AudioTrack*> (tracks[index]);

            if (target == nullptr && current != nullptr)
            {
                auto* parentOfCurrent = current->getParentTrack();
                target = edit.insertNewAudioTrack ({ parentOfCurrent != nullptr ? parentOfCurrent->itemID : EditItemID(), current->itemID },
                                                   nullptr).get();
            }

            if (target != nullptr)
            {
                if (auto* clip = insertMIDIClip (*target, TRANS ("Take") + " #" + juce::String (j + 1), range))
                {
                    clip->getSequence().copyFrom (*take);
                    newClips.add (clip);
                }
            }

            current = target;
        }

        if (wasShowingTakes)
            showingTakes = true;

        return newClips;
    }

    juce::ValueTree MidiClip::getOrCreateTakesState (juce::UndoManager* um)
    {
        auto takesState = state.getChildWithName (IDs::TAKES);

        if (! takesState.isValid())
        {
            takesState = juce::ValueTree (IDs::TAKES);
            state.addChild (takesState, -1, um);
        }

        if (auto sequenceState = state.getChildWithName (IDs::SEQUENCE); sequenceState.isValid())
        {
            state.removeChild (sequenceState, um);
            takesState.addChild (sequenceState, 0, um);
        }

        return takesState;
    }

    void MidiClip::addTake (juce::MidiMessageSequence& sequence, MidiRecordingMode mode)
    {
        auto* um = &edit.getUndoManager();
        const auto channel = takes.isEmpty() ? MidiChannel() : getSequence().getMidiChannel();

        auto newTakeState = MidiList::createMidiList();
        getOrCreateTakesState (um).appendChild (newTakeState, um);

        for (int i = takes.size(); --i >= 0;)
        {
            if (takes.getUnchecked (i)->state == newTakeState)
            {
                currentTakeIndex = i;
                auto& take = *takes.getUnchecked (i);
                take.setMidiChannel (channel);
                putIntoTake (take, sequence, mode);
                break;
            }
        }

        changed();
    }

    MidiCompManager& MidiClip::getCompManager()
    {
        if (compManager == nullptr)
        {
            auto manager = CompManagerRegistry::getOrCreate (edit.engine.getCompManagerRegistry(), *this);
            compManager = dynamic_cast<MidiCompManager*> (manager.get());
            jassert (compManager != nullptr);
            compManager->initialise();
        }

        return *compManager;
    }

    void MidiClip::deleteUnusedTakesConfirmingWithUser()
    {
        if (edit.engine.getUIBehaviour().showOkCancelAlertBox (TRANS ("Delete Unused Takes"),
                                                               TRANS ("This will permanently delete all unused MIDI takes in this clip.")))
            clearTakes();
    }

    void MidiClip::clearTakes()
    {
        if (! juce::isPositiveAndBelow (currentTakeIndex.get(), takes.size()))
            return;

        auto* um = &edit.getUndoManager();
        auto kept = takes.getUnchecked (currentTakeIndex.get())->state;
        auto takesState = state.getChildWithName (IDs::TAKES);

        for (int i = takesState.getNumChildren(); --i >= 0;)
            takesState.removeChild (i, um);

        if (auto ownSequence = state.getChildWithName (IDs::SEQUENCE); ownSequence.isValid())
            state.removeChild (ownSequence, um);

        state.appendChild (kept, um);

        if (auto* take = takes.getFirst())
            take->setComp (false);

        takes.minimiseStorageOverheads();
        currentTakeIndex = 0;

        state.removeChild (state.getChildWithName (IDs::TAKES), um);
        state.removeChild (state.getChildWithName (IDs::COMPS), um);
        changed();
    }

    //==============================================================================
    void MidiClip::copyPropertiesFrom (Clip& other)
    {
        auto* otherClip = dynamic_cast<MidiClip*> (&other);

        if (otherClip == nullptr)
            return;

        Clip::copyPropertiesFrom (other);

        for (auto& id : { IDs::volDb, IDs::mute, IDs::currentTake, IDs::mpeMode, IDs::originalLength,
                          IDs::sendProgramChange, IDs::sendBankChange, IDs::grooveStrength })
            state.setProperty (id, otherClip->state[id], nullptr);

        grooveState.setProperty (IDs::current, otherClip->grooveState[IDs::current], nullptr);
        quantisation->typeName = otherClip->getQuantisation().getTypeName (false);
        quantisation->amount = juce::jlimit (0.0f, 1.0f, otherClip->getQuantisation().amount.get());

        // The copied takes go into the tree, not only into the take array, so that they are
        // saved and undone with it and "currentTake" always names a take in the state.
        const auto numTakes = juce::jmax (1, otherClip->takes.size());

        if (numTakes > 1 || takes.size() > 1)
        {
            auto takesState = getOrCreateTakesState (nullptr);

            while (takesState.getNumChildren() < numTakes)
                takesState.appendChild (MidiList::createMidiList(), nullptr);

            while (takesState.getNumChildren() > numTakes)
                takesState.removeChild (takesState.getNumChildren() - 1, nullptr);
        }
        else if (takes.isEmpty())
        {
            state.appendChild (MidiList::createMidiList(), nullptr);
        }

        const MidiList emptyTake;

        for (int i = 0; i < takes.size(); ++i)
            takes.getUnchecked (i)->copyFrom (i < otherClip->takes.size() ? *otherClip->takes.getUnchecked (i) : emptyTake);
    }

    PatternGenerator* MidiClip::getPatternGenerator()
    {
        if (! state.getChildWithName (IDs::PATTERNGENERATOR).isValid())
            state.addChild (juce::ValueTree (IDs::PATTERNGENERATOR), -1, &edit.getUndoManager());

        return patternGenerator.get();
    }

    //==============================================================================
    bool MidiClip::isTakeState (const juce::ValueTree& parentTree, const juce::ValueTree& child) const
    {
        return child.hasType (IDs::SEQUENCE)
                && (parentTree == state || (parentTree.hasType (IDs::TAKES) && parentTree.getParent() == state));
    }

    void MidiClip::addTakeFor (const juce::ValueTree& takeState)
    {
        for (auto* take : takes)
            if (take->state == takeState)
                return;

        const auto parentTree = takeState.getParent();
        const auto index = parentTree.hasType (IDs::TAKES) ? juce::jmin (parentTree.indexOf (takeState), takes.size())
                                                            : takes.size();
        takes.insert (index, new MidiList (takeState, &edit.getUndoManager()));
    }

    void MidiClip::removeTakeFor (const juce::ValueTree& takeState)
    {
        for (int i = takes.size(); --i >= 0;)
            if (takes.getUnchecked (i)->state == takeState)
                takes.remove (i);
    }

    void MidiClip::rebuildTakes()
    {
        takes.clear();
        const auto takesState = state.getChildWithName (IDs::TAKES);

        if (takesState.getNumChildren() > 0)
        {
            for (const auto& child : takesState)
                if (child.hasType (IDs::SEQUENCE))
                    addTakeFor (child);
        }
        else if (auto sequenceState = state.getChildWithName (IDs::SEQUENCE); sequenceState.isValid())
        {
            addTakeFor (sequenceState);
        }

        loopedSequence.reset();
    }

    void MidiClip::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (tree == state)
        {
            if (property == IDs::mute)
            {
                markFoldersDirty();
                invalidateLoopedSequence();
            }
            else if (property == IDs::volDb || property == IDs::mpeMode || property == IDs::loopStartBeats
                     || property == IDs::loopLengthBeats || property == IDs::loopedSequenceType
                     || property == IDs::grooveStrength)
            {
                invalidateLoopedSequence();
            }
            else if (property == IDs::currentTake)
            {
                currentTakeIndex.forceUpdateOfCachedValue();

                if (auto* filter = selectedEventsToRender.get())
                    for (auto* manager : SelectionManager::getAllSelectionManagers())
                        if (manager->isSelected (filter))
                            manager->deselectAll();

                invalidateLoopedSequence();
            }
            else
            {
                if (property == IDs::length || property == IDs::offset)
                    invalidateLoopedSequence();

                Clip::valueTreePropertyChanged (tree, property);
            }

            return;
        }

        if (tree.hasType (IDs::NOTE) || tree.hasType (IDs::CONTROL) || tree.hasType (IDs::SYSEX)
             || tree.hasType (IDs::QUANTISATION)
             || (tree.hasType (IDs::SEQUENCE) && property == IDs::channelNumber)
             || (tree.hasType (IDs::GROOVE) && property == IDs::current))
        {
            invalidateLoopedSequence();
            return;
        }

        Clip::valueTreePropertyChanged (tree, property);
    }

    void MidiClip::valueTreeChildAdded (juce::ValueTree& parentTree, juce::ValueTree& child)
    {
        Clip::valueTreeChildAdded (parentTree, child);

        if (parentTree.hasType (IDs::SEQUENCE))
            invalidateLoopedSequence();

        if (isTakeState (parentTree, child))
        {
            addTakeFor (child);
        }
        else if (parentTree == state && child.hasType (IDs::TAKES))
        {
            for (const auto& takeState : child)
                if (takeState.hasType (IDs::SEQUENCE))
                    addTakeFor (takeState);
        }
        else if (child.hasType (IDs::PATTERNGENERATOR))
        {
            patternGenerator = std::make_unique<PatternGenerator> (*this, child);
        }
    }

    void MidiClip::valueTreeChildRemoved (juce::ValueTree& parentTree, juce::ValueTree& child, int index)
    {
        Clip::valueTreeChildRemoved (parentTree, child, index);

        if (parentTree.hasType (IDs::SEQUENCE))
            invalidateLoopedSequence();

        if (isTakeState (parentTree, child))
        {
            removeTakeFor (child);
            invalidateLoopedSequence();
        }
        else if (parentTree == state && child.hasType (IDs::TAKES))
        {
            for (const auto& takeState : child)
                removeTakeFor (takeState);

            invalidateLoopedSequence();
        }
        else if (parentTree == state && child.hasType (IDs::COMPS))
        {
            // A manager over a detached comp state would edit nothing that is saved.
            if (compManager != nullptr && compManager->getTakeListTree() == child)
                compManager = nullptr;

            invalidateLoopedSequence();
        }
        else if (patternGenerator != nullptr && patternGenerator->state == child)
        {
            patternGenerator.reset();
        }
    }
}
