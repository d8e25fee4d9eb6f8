#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/ClipSourceReference.h"

#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/audio_files/LoopInfo.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/EditClip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditItemIDRemapping.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/ValueTreeObjectList.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/UIBehaviour.h"

namespace quellmark::engine
{
    namespace
    {
        bool isUndoingOrRedoing (Edit& edit)
        {
            return edit.getUndoManager().isPerformingUndoRedo();
        }

        // automation, clips, plugins, output devices, LFOs; anything else first
        int getClipStateOrder (const juce::ValueTree& v)
        {
            if (v.hasType (IDs::AUTOMATIONTRACK))   return 0;
            if (Clip::isClipState (v))              return 1;
            if (v.hasType (IDs::PLUGIN))            return 2;
            if (v.hasType (IDs::OUTPUTDEVICES))     return 3;
            if (v.hasType (IDs::LFOS))              return 4;
            return -1;
        }

        struct ClipStateComparator
        {
            static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
            {
                const int orderA = getClipStateOrder (a), orderB = getClipStateOrder (b);

                if (orderA != orderB)
                    return orderA < orderB ? -1 : 1;

                if (orderA != 1)
                    return 0;

                const double startA = a[IDs::start], startB = b[IDs::start];
                return startA < startB ? -1 : (startB < startA ? 1 : 0);
            }
        };

        void sortClipStates (juce::ValueTree& v, juce::UndoManager* um)
        {
            ClipStateComparator comparator;
            v.sort (comparator, um, true);
        }

        void switchOffFreeze (ClipOwner& owner, bool individualToo)
        {
            if (auto* t = dynamic_cast<Track*> (&owner))
            {
                t->setFrozen (false, Track::FreezeType::groupFreeze);

                if (individualToo)
                    t->setFrozen (false, Track::FreezeType::individualFreeze);
            }
        }

        // A copied clip brings its plugins, takes and other items along: each of them
        // needs an id of its own, or the edit would hold the same id twice.
        void giveNestedItemsNewIDs (juce::ValueTree& clipState, Edit& edit)
        {
            // One map for all the children, so references between them follow their items.
            std::map<EditItemID, EditItemID> remapped;

            for (auto child : clipState)
                EditItemID::remapIDs (child, &remapped, edit);
        }

        // 1 for the first audio track of the edit, depth first.
        int getAudioTrackNumber (const Track& track)
        {
            int number = 0;

            track.edit.visitAllTracksRecursive ([&] (Track& t)
            {
                if (t.isAudioTrack())
                    ++number;

                return &t != &track;
            });

            return number;
        }

        void applyLoopInfoDefaults (Edit& edit, juce::ValueTree& v)
        {
            if (v.getChildWithName (IDs::LOOPINFO).isValid())
                return;

            const auto source = v[IDs::source].toString();

            if (source.isEmpty())
                return;

            const auto file = Edit::resolveSourceFile (edit, source);

            if (file == juce::File() || ! file.existsAsFile())
                return;

            const auto info = AudioFile (edit.engine, file).getInfo();
            const auto& loopInfo = info.loopInfo;

            if (loopInfo.getRootNote() != -1)
                v.setProperty (IDs::autoPitch, true, nullptr);

            if (! loopInfo.isOneShot() && loopInfo.getNumBeats() > 0.0
                 && loopInfo.getDenominator() >= 1 && loopInfo.getNumerator() >= 1)
            {
                auto& ts = edit.getTempoSequence();
                const auto startBeat = ts.toBeats (TimePosition::fromUnits (v[IDs::start]));
                const auto length = ts.toTime (startBeat + BeatDuration::fromUnits (loopInfo.getNumBeats()))
                                      - ts.toTime (startBeat);

                v.setProperty (IDs::autoTempo, true, nullptr);
                v.setProperty (IDs::stretchMode, true, nullptr);
                v.setProperty (IDs::elastiqueMode, 6, nullptr);
                v.setProperty (IDs::length, length.inUnits(), nullptr);
            }

            const auto& loopState = loopInfo.state;

            if (loopState.getNumProperties() > 0 || loopState.getNumChildren() > 0)
                v.appendChild (loopState.createCopy(), nullptr);
        }
    }

    //==============================================================================
    struct ClipOwner::ClipList  : public ValueTreeObjectList<Clip>,
                                  private juce::AsyncUpdater
    {
        ClipList (ClipOwner& o, Edit& e, const juce::ValueTree& v)
            : ValueTreeObjectList<Clip> (v), owner (o), edit (e)
        {
            rebuildObjects();
            loadFinishedCallback = std::make_unique<Edit::LoadFinishedCallback<ClipList>> (*this, edit);
        }

        ~ClipList() override
        {
            for (auto* c : objects)
            {
                c->flushStateToValueTree();
                c->setParent (nullptr);
            }

            freeObjects();
            loadFinishedCallback.reset();
            cancelPendingUpdate();
        }

        bool isSuitableType (const juce::ValueTree& v) const override
        {
            return Clip::isClipState (v);
        }

        Clip* createNewObject (const juce::ValueTree& v) override
        {
            auto clip = Clip::getClipForState (v, owner);

            if (clip == nullptr)
                return nullptr;

            owner.clipCreated (*clip);
            clip->incReferenceCount();
            return clip.get();
        }

        void deleteObject (Clip* c) override
        {
            c->decReferenceCount();
        }

        void newObjectAdded (Clip* c) override
        {
            if (c->type != TrackItem::Type::unknown)
            {
                owner.clipAddedOrRemoved();
                scheduleResort (true);
            }

            if (! isUndoingOrRedoing (edit))
                edit.engine.getEngineBehaviour().newClipAdded (*c, recordingIsStopping);
        }

        void objectRemoved (Clip* c) override
        {
            if (c->type != TrackItem::Type::unknown)
            {
                owner.clipAddedOrRemoved();
                scheduleResort (true);
            }
        }

        void objectOrderChanged() override
        {
            owner.clipOrderChanged();
            scheduleResort (true);
        }

        void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property) override
        {
            if ((property == IDs::start || property == IDs::length) && Clip::isClipState (v))
            {
                scheduleResort (false);
                owner.clipPositionChanged();
            }
        }

        void scheduleResort (bool notWhileLoading)
        {
            if (isUndoingOrRedoing (edit) || (notWhileLoading && edit.isStillLoading()))
                return;

            triggerAsyncUpdate();
        }

        void handleAsyncUpdate() override
        {
            sortClipStates (parent, &edit.getUndoManager());
        }

        void editFinishedLoading()
        {
            loadFinishedCallback.reset();

            owner.clipPositionChanged();
        }

        ClipOwner& owner;
        Edit& edit;
        bool recordingIsStopping = false;
        std::unique_ptr<Edit::LoadFinishedCallback<ClipList>> loadFinishedCallback;
    };

    //==============================================================================
    ClipOwner::ClipOwner() = default;
    ClipOwner::~ClipOwner() = default;

    void ClipOwner::initialiseClipOwner (Edit& edit, juce::ValueTree clipParentState)
    {
        if (clipList != nullptr)
            return;

        if (! isUndoingOrRedoing (edit))
            sortClipStates (clipParentState, &edit.getUndoManager());

        clipList = std::make_unique<ClipList> (*this, edit, clipParentState);
    }

    const juce::Array<Clip*>& ClipOwner::getClips() const
    {
        static const juce::Array<Clip*> none;
        return clipList != nullptr ? clipList->objects : none;
    }

    //==============================================================================
    Clip* insertClipWithState (ClipOwner& owner, juce::ValueTree v)
    {
        jassert (v.isValid() && ! v.getParent().isValid());

        auto& edit = owner.getClipOwnerEdit();
        auto& behaviour = edit.engine.getEngineBehaviour();

        // The state is not in the edit yet, so its defaults are written without undo.
        if (v.hasType (IDs::MIDICLIP) && ! v.hasProperty (IDs::sync))
            v.setProperty (IDs::sync, behaviour.remapMidiOnTempoChange() ? Clip::syncBarsBeats : Clip::syncAbsolute, nullptr);

        if (v.hasType (IDs::AUDIOCLIP) || v.hasType (IDs::EDITCLIP))
        {
            applyLoopInfoDefaults (edit, v);

            if (! v.hasProperty (IDs::sync))
            {
                const bool remap = v[IDs::autoTempo] ? behaviour.remapAutoTempoOnTempoChange()
                                                     : behaviour.remapAudioOnTempoChange();
                v.setProperty (IDs::sync, remap ? Clip::syncBarsBeats : Clip::syncAbsolute, nullptr);
            }

            if (! v.hasProperty (IDs::autoCrossfade)
                 && (bool) edit.engine.getPropertyStorage().getSetting (SettingID::xFade, 0))
                v.setProperty (IDs::autoCrossfade, true, nullptr);
        }

        if (owner.getClips().size() >= behaviour.getEditLimits().maxClipsInTrack)
        {
            edit.engine.getUIBehaviour().showInfoMessage (TRANS ("Can't add any more clips to this track!"));
            return nullptr;
        }

        owner.getClipOwnerState().appendChild (v, &edit.getUndoManager());

        Clip* newClip = nullptr;

        for (auto* c : owner.getClips())
            if (c->state == v)
                newClip = c;

        if (newClip == nullptr)
            return nullptr;

        if (auto* track = dynamic_cast<Track*> (&owner); track != nullptr && track->isAudioTrack())
        {
            // Each audio track's new clips get their own hue, repeating every nine tracks.
            if (newClip->getColour() == newClip->getDefaultColour())
            {
                const auto number = getAudioTrackNumber (*track);
                newClip->setColour (newClip->getDefaultColour().withHue ((float) ((number - 1) % 9) / 9.0f));
            }

            if (auto* audioClip = dynamic_cast<AudioClipBase*> (newClip))
                if (behaviour.shouldAddMinimumFades() && ! (v.hasProperty (IDs::fadeIn) && v.hasProperty (IDs::fadeOut)))
                    audioClip->raiseShortFades();
        }

        return newClip;
    }

    Clip* insertClipWithState (ClipOwner& owner, const juce::ValueTree& stateToUse, const juce::String& name,
                               TrackItem::Type type, ClipPosition position, DeleteExistingClips deleteExisting)
    {
        if (position.getStart() >= TimePosition() + maximumEditLength)
            return nullptr;

        switchOffFreeze (owner, false);

        if (deleteExisting == DeleteExistingClips::yes)
            deleteRegion (owner, position.time);

        auto& edit = owner.getClipOwnerEdit();
        const auto newID = edit.createNewItemID();

        auto v = stateToUse.isValid() ? stateToUse : juce::ValueTree (TrackItem::clipStateTypeFor (type));
        setClipStateProperties (v, name, newID, position);

        return insertClipWithState (owner, v);
    }

    Clip* insertNewClip (ClipOwner& owner, TrackItem::Type type, const juce::String& name, TimeRange range)
    {
        return insertClipWithState (owner, {}, name, type, { range, {} }, DeleteExistingClips::no);
    }

    WaveAudioClip* insertWaveClip (ClipOwner& owner, const juce::String& name, ProjectItemID sourceID,
                                   ClipPosition position, DeleteExistingClips deleteExisting)
    {
        auto& edit = owner.getClipOwnerEdit();
        auto v = createNewClipState (name, TrackItem::Type::wave, edit.createNewItemID(), position);
        v.setProperty (IDs::source, sourceID.toString(), nullptr);

        return dynamic_cast<WaveAudioClip*> (insertClipWithState (owner, v, name, TrackItem::Type::wave, position, deleteExisting));
    }

    WaveAudioClip* insertWaveClipForFile (ClipOwner& owner, const juce::String& name, const juce::File& file,
                                          ClipPosition position, DeleteExistingClips deleteExisting)
    {
        // Edits outside a project refer to their files by path, relative to the edit
        // file when there is one.
        auto& edit = owner.getClipOwnerEdit();
        auto v = createNewClipState (name, TrackItem::Type::wave, edit.createNewItemID(), position);

        v.setProperty (IDs::source, getSourceTextForFile (edit, file, edit.getEditFile().existsAsFile()), nullptr);

        return dynamic_cast<WaveAudioClip*> (insertClipWithState (owner, v, name, TrackItem::Type::wave, position, deleteExisting));
    }

    MidiClip* insertMIDIClip (ClipOwner& owner, const juce::String& name, TimeRange range)
    {
        // A track's first MIDI clip opens the MIDI editor on a centred range of notes.
        if (auto* track = dynamic_cast<AudioTrack*> (&owner))
        {
            const auto& clips = owner.getClips();

            if (std::none_of (clips.begin(), clips.end(), [] (Clip* c) { return c->isMidi(); }))
                track->resetMidiViewRange();
        }

        return dynamic_cast<MidiClip*> (insertNewClip (owner, TrackItem::Type::midi, name, range));
    }

    EditClip* insertEditClip (ClipOwner& owner, TimeRange range, ProjectItemID sourceID)
    {
        auto& edit = owner.getClipOwnerEdit();
        const auto name = TRANS ("New Edit Clip");
        const ClipPosition position { range, {} };

        auto v = createNewClipState (name, TrackItem::Type::edit, edit.createNewItemID(), position);
        v.setProperty (IDs::source, sourceID.toString(), nullptr);

        return dynamic_cast<EditClip*> (insertClipWithState (owner, v, name, TrackItem::Type::edit, position, DeleteExistingClips::no));
    }

    //==============================================================================
    juce::Array<Clip*> deleteRegion (ClipOwner& owner, TimeRange range)
    {
        switchOffFreeze (owner, true);

        juce::Array<Clip*> overlapping;

        for (auto* c : owner.getClips())
        {
            const auto pos = c->getPosition();

            if (range.getStart() < pos.getEnd() && range.getEnd() > pos.getStart())
                overlapping.add (c);
        }

        juce::Array<Clip*> newClips;

        for (int i = overlapping.size(); --i >= 0;)
            newClips.addArray (deleteRegion (*overlapping.getUnchecked (i), range));

        return newClips;
    }

    juce::Array<Clip*> deleteRegion (Clip& c, TimeRange range)
    {
        if (auto* owner = c.getParent())
            switchOffFreeze (*owner, true);

        const auto pos = c.getPosition();
        const auto s = pos.getStart(), e = pos.getEnd();

        if (s >= range.getStart() && e <= range.getEnd())
        {
            c.removeFromParent();
            return {};
        }

        if (s < range.getStart() && e > range.getEnd())
        {
            if (auto* n = split (c, range.getStart()))
            {
                n->setStart (range.getEnd(), true, false);
                c.setEnd (range.getStart(), true);
                SelectionManager::deselectFromAllManagers (&c);
                return { n };
            }

            return {};
        }

        // A range that does not overlap the clip leaves it alone: one lying wholly
        // after it would otherwise move its end out to the range's start.
        if (range.getEnd() > s && range.getStart() < e)
        {
            if (range.getEnd() < e)
                c.setStart (range.getEnd(), true, false);
            else
                c.setEnd (range.getStart(), true);
        }

        return {};
    }

    juce::Array<Clip*> split (ClipOwner& owner, TimePosition time)
    {
        juce::Array<Clip*> toSplit;

        for (auto* c : owner.getClips())
        {
            const auto pos = c->getPosition();

            if (pos.getStart() <= time && time < pos.getEnd())
                toSplit.add (c);
        }

        juce::Array<Clip*> newClips;

        for (auto* c : toSplit)
            newClips.add (split (*c, time));

        return newClips;
    }

    Clip* split (Clip& c, TimePosition time)
    {
        auto* owner = c.getParent();

        if (owner == nullptr)
            return nullptr;

        switchOffFreeze (*owner, false);

        const auto pos = c.getPosition();
        const auto margin = juce::jmin (TimeDuration::fromUnits (0.001), pos.getLength() / 2.0);

        if (! (pos.getStart() + margin <= time && time < pos.getEnd() - margin))
            return nullptr;

        if (c.isGrouped())
            return nullptr;

        auto& edit = c.edit;
        auto newState = c.state.createCopy();
        edit.createNewItemID().writeID (newState, nullptr);
        giveNestedItemsNewIDs (newState, edit);

        auto* n = insertClipWithState (*owner, newState);

        if (n == nullptr)
            return nullptr;

        if (auto* newAudioClip = dynamic_cast<AudioClipBase*> (n))
            newAudioClip->setFadeIn ({});

        if (auto* audioClip = dynamic_cast<AudioClipBase*> (&c))
            audioClip->setFadeOut ({});

        // A chord clip's right part takes its chords along with its start.
        n->setStart (time, c.type != TrackItem::Type::chord, false);
        c.setEnd (time, true);

        const auto loopLength = n->getLoopLengthBeats();

        if (loopLength > BeatDuration())
        {
            const auto offsetBeats = n->getOffsetInBeats();
            const auto loops = std::floor (offsetBeats / loopLength + 0.00001);

            if (loops != 0.0)
            {
                const auto bpm = edit.getTempoSequence().getBpmAt (n->getPosition().getStart());
                n->setOffset (TimeDuration::fromUnits ((offsetBeats - loopLength * loops).inUnits() / (bpm / 60.0)));
            }
        }

        return n;
    }

    //==============================================================================
    bool isFixedTrack (const Track& t)
    {
        if (t.isMarkerTrack() || t.isTempoTrack() || t.isChordTrack() || t.isArrangerTrack() || t.isMasterTrack())
            return true;

        if (t.isAutomationTrack())
            if (auto* parentTrack = t.getParentTrack())
                return parentTrack->isMasterTrack();

        return false;
    }

    bool canContainMIDI (const ClipOwner& owner)
    {
        if (auto* t = dynamic_cast<const Track*> (&owner))
            return t->isAudioTrack();

        return false;
    }

    juce::ValueTree createNewClipState (const juce::String& name, TrackItem::Type type, EditItemID id, ClipPosition position)
    {
        juce::ValueTree v (TrackItem::clipStateTypeFor (type));
        setClipStateProperties (v, name, id, position);
        return v;
    }

    void setClipStateProperties (juce::ValueTree& v, const juce::String& name, EditItemID id, ClipPosition position)
    {
        v.setProperty (IDs::name, name, nullptr);
        v.setProperty (IDs::start, position.getStart().inUnits(), nullptr);
        v.setProperty (IDs::length, position.getLength().inUnits(), nullptr);
        v.setProperty (IDs::offset, position.getOffset().inUnits(), nullptr);
        id.writeID (v, nullptr);
    }

    juce::String getNextClipName (const juce::String& name)
    {
        int firstDigit = name.length();

        while (firstDigit > 0 && juce::CharacterFunctions::isDigit (name[firstDigit - 1]))
            --firstDigit;

        if (firstDigit == name.length())
            return name + " 2";

        const auto number = name.substring (firstDigit).getLargeIntValue();
        return name.substring (0, firstDigit) + juce::String (number + 1);
    }
}
