#include "engine/midi/PatternGenerator.h"

#include "engine/midi/MidiList.h"
#include "engine/midi/MidiNote.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/ChordTrack.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

#include <algorithm>
#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        constexpr int maxWalkSteps = 1000;
        constexpr double patternSpanBeats = 1024.0;
        constexpr double chordTrackTailBeats = 100000.0;
        constexpr int maxMelodyPitches = 14;

        int positiveModulo (int value, int divisor)
        {
            return ((value % divisor) + divisor) % divisor;
        }

        juce::String getSharpNoteName (int note)
        {
            return juce::MidiMessage::getMidiNoteName (note, true, false, 4);
        }

        /** Only the i and v characters of a numeral, as the degree table spells them. */
        int findRomanDegree (const juce::String& name)
        {
            return Scale::getRomanNumerals().indexOf (name.retainCharacters ("iv"), false);
        }

        juce::String reversed (const juce::String& text)
        {
            juce::String result;

            for (int i = text.length(); --i >= 0;)
                result << juce::String::charToString (text[i]);

            return result;
        }

        juce::String reduceRomanNumeral (const juce::String& name)
        {
            return name.toLowerCase().retainCharacters ("iv7");
        }

        struct PitchPoint
        {
            int pitch = 60;
            Scale::ScaleType scale = Scale::major;
            bool sharps = true;
        };

        PitchPoint toPitchPoint (const PitchSetting* p)
        {
            if (p == nullptr)
                return {};

            return { p->pitch.get(), static_cast<Scale::ScaleType> (p->scale.get()), p->accidentalsSharp.get() };
        }

        PitchPoint getPitchAt (Edit& edit, TimePosition t)
        {
            return toPitchPoint (edit.getPitchSequence().getPitchAt (t));
        }

        PitchPoint getPitchAtBeat (Edit& edit, BeatPosition b)
        {
            return toPitchPoint (edit.getPitchSequence().getPitchAtBeat (b));
        }

        //==============================================================================
        /** One note of a chord or bass pattern row. */
        struct PatternNote
        {
            double start = 0.0, length = 0.0, velocity = 127.0;
            int pitch = 0, octave = 0;
        };

        using PatternRow = std::vector<PatternNote>;

        /** Each row's notes repeated every row length over the whole pattern span; a
            missing pattern is one note that lasts as long as the chord. */
        std::vector<PatternRow> expandPatternRows (const juce::ValueTree& pattern)
        {
            if (! pattern.isValid())
                return { PatternRow { PatternNote { 0.0, patternSpanBeats, 127.0, 0, 0 } } };

            std::vector<PatternRow> rows;

            for (const auto& rowState : pattern)
            {
                int rowLength = rowState.getProperty (IDs::length, 4);

                if (rowLength < 2)
                    rowLength = 1;

                const int repeats = (int) std::floor (patternSpanBeats / rowLength);
                PatternRow row;

                for (const auto& noteState : rowState)
                {
                    PatternNote n;
                    n.start = noteState[IDs::start];
                    n.length = noteState[IDs::length];
                    n.velocity = noteState[IDs::velocity];
                    n.pitch = noteState[IDs::pitch];
                    n.octave = noteState[IDs::octave];

                    for (int i = 0; i < repeats; ++i)
                    {
                        auto copy = n;
                        copy.start += i * rowLength;
                        row.push_back (copy);
                    }
                }

                rows.push_back (std::move (row));
            }

            return rows;
        }

        /** Clips of the chord track that are not inside another one, in track order. */
        juce::Array<Clip*> getOutermostChordClips (Edit& edit)
        {
            juce::Array<Clip*> result;
            auto* chordTrack = edit.getChordTrack();

            if (chordTrack == nullptr)
                return result;

            juce::Array<Clip*> clips;

            for (auto* c : chordTrack->getClips())
                if (dynamic_cast<ChordClip*> (c) != nullptr)
                    clips.add (c);

            for (int i = 0; i < clips.size(); ++i)
            {
                const auto pi = clips[i]->getPosition();
                bool inside = false;

                for (int j = 0; j < clips.size() && ! inside; ++j)
                {
                    if (i == j)
                        continue;

                    const auto pj = clips[j]->getPosition();
                    const bool equal = pi.getStart() == pj.getStart() && pi.getEnd() == pj.getEnd();
                    inside = pi.getStart() >= pj.getStart() && pi.getEnd() <= pj.getEnd() && (! equal || j < i);
                }

                if (! inside)
                    result.add (clips[i]);
            }

            return result;
        }
    }

    //==============================================================================
    class PatternGenerator::ProgressionList  : public ValueTreeObjectList<ProgressionItem>
    {
    public:
        ProgressionList (PatternGenerator& g, const juce::ValueTree& v)
            : ValueTreeObjectList<ProgressionItem> (v), generator (g)
        {
            rebuildObjects();
        }

        ~ProgressionList() override
        {
            freeObjects();
        }

        bool isSuitableType (const juce::ValueTree& v) const override       { return v.hasType (IDs::PROGRESSIONITEM); }
        ProgressionItem* createNewObject (const juce::ValueTree& v) override { return new ProgressionItem (generator, v, true); }
        void deleteObject (ProgressionItem* item) override                  { delete item; }
        void newObjectAdded (ProgressionItem*) override                     {}
        void objectRemoved (ProgressionItem*) override                      {}
        void objectOrderChanged() override                                  {}

    private:
        PatternGenerator& generator;
    };

    //==============================================================================
    /** Regenerates the clip's notes once after it has been moved or resized, unless
        the user has changed them since the last generation. */
    class PatternGenerator::AutoUpdateManager  : public juce::ValueTree::Listener,
                                                 private juce::AsyncUpdater
    {
    public:
        explicit AutoUpdateManager (PatternGenerator& g)  : generator (g), clipState (g.clip.state)
        {
            clipState.addListener (this);
        }

        ~AutoUpdateManager() override
        {
            clipState.removeListener (this);
            cancelPendingUpdate();
        }

        void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property) override
        {
            if (! Clip::isClipState (v))
                return;

            if (property != IDs::start && property != IDs::length && property != IDs::offset)
                return;

            if (generator.clip.edit.getUndoManager().isPerformingUndoRedo())
                return;

            triggerAsyncUpdate();
        }

        void requestUpdate()    { triggerAsyncUpdate(); }

    private:
        PatternGenerator& generator;
        juce::ValueTree clipState;

        void handleAsyncUpdate() override
        {
            if (generator.canAutoUpdate())
                generator.generatePattern();
        }
    };

    //==============================================================================
    PatternGenerator::ProgressionItem::ProgressionItem (PatternGenerator& g, const juce::ValueTree& v, bool useUndoManager)
        : generator (g), state (v)
    {
        auto* um = useUndoManager ? g.getUndoManager() : nullptr;

        // Older files name the chord in "name"; it becomes the chord name once.
        const auto oldName = state[IDs::name].toString();

        if (oldName.isNotEmpty() && state[IDs::chordName].toString().isEmpty())
        {
            state.setProperty (IDs::chordName, convertOldChordName (oldName), nullptr);
            state.removeProperty (IDs::name, nullptr);
        }

        chordName.referTo (state, IDs::chordName, um);
        pitches.referTo (state, IDs::pitches, um);
        lengthInBeats.referTo (state, IDs::length, um, 4.0);
        octave.referTo (state, IDs::octave, um, 0);
        inversion.referTo (state, IDs::inversion, um, 0);
    }

    bool PatternGenerator::ProgressionItem::isRomanNumeral() const
    {
        return isRomanNumeralChordName (chordName.get());
    }

    int PatternGenerator::ProgressionItem::getRomanDegree() const
    {
        return findRomanDegree (chordName.get());
    }

    Chord PatternGenerator::ProgressionItem::getChord (const Scale& scale) const
    {
        const auto name = chordName.get();

        if (isRomanNumeral())
        {
            const int degree = getRomanDegree();

            if (degree < 0)
                return {};

            return name.containsChar ('7') ? scale.getSevenths()[degree] : scale.getTriads()[degree];
        }

        if (pitches.get().isNotEmpty())
        {
            juce::Array<int> steps;

            for (auto& piece : juce::StringArray::fromTokens (pitches.get(), ", ", ""))
                if (piece.isNotEmpty())
                    steps.add (piece.getIntValue());

            return Chord (steps, getChordSymbolFromName (name));
        }

        for (auto t : Chord::getAllChordTypes())
            if (chordNameHasSymbol (name, Chord (t).getSymbol()))
                return Chord (t);

        return Chord (Chord::invalidChord);
    }

    int PatternGenerator::ProgressionItem::getRootNote (int key, const Scale& scale) const
    {
        if (isRomanNumeral())
        {
            const int degree = getRomanDegree();
            return key + (degree >= 0 ? scale.getSteps (3)[degree] : 0);
        }

        const auto name = chordName.get();
        const auto root = name.substring (0, name.length() > 1 && name[1] == '#' ? 2 : 1);

        for (int i = 0; i < 12; ++i)
            if (getSharpNoteName (i) == root)
                return i;

        return 0;
    }

    void PatternGenerator::ProgressionItem::setChordName (juce::String newName)
    {
        if (isRomanNumeralChordName (newName))
            newName = reduceRomanNumeral (newName);

        chordName = newName;
        pitches = juce::String();
    }

    void PatternGenerator::ProgressionItem::setChordAndPitches (const juce::String& newName, const juce::String& newPitches)
    {
        chordName = newName;
        pitches = newPitches;
    }

    void PatternGenerator::ProgressionItem::setRootNote (int note)
    {
        chordName = getSharpNoteName (note > 127 ? note : note % 12) + getChordSymbolFromName (chordName.get());
    }

    void PatternGenerator::ProgressionItem::setChord (int note, Chord::ChordType type)
    {
        chordName = getSharpNoteName (note > 127 ? note : note % 12) + Chord (type).getSymbol();
        pitches = juce::String();
    }

    juce::String PatternGenerator::ProgressionItem::getDisplayName() const
    {
        return generator.formatRomanNumeral (chordName.get());
    }

    juce::String PatternGenerator::ProgressionItem::getChordName() const
    {
        double startBeat = 0.0;
        const auto parent = state.getParent();

        for (int i = 0; i < parent.indexOf (state); ++i)
            startBeat += (double) parent.getChild (i).getProperty (IDs::length, 4.0);

        const auto b = beatFromDouble (startBeat);
        const auto scale = generator.getScaleAtBeat (b);
        const int root = getRootNote (generator.getKeyAtBeat (b), scale);

        auto& clip = generator.clip;
        const auto clipStartBeat = clip.edit.getTempoSequence().toBeats (clip.getPosition().getStart());
        const auto point = getPitchAtBeat (clip.edit, clipStartBeat + BeatDuration::fromUnits (startBeat));

        const auto rootName = root > 127 ? juce::String()
                                         : juce::MidiMessage::getMidiNoteName (positiveModulo (root, 12), point.sharps, false, 4);
        return rootName + getChord (scale).getSymbol();
    }

    //==============================================================================
    PatternGenerator::PatternGenerator (Clip& c, juce::ValueTree v)
        : clip (c), state (v)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        jassert (state.hasType (IDs::PATTERNGENERATOR));
        auto* um = getUndoManager();

        mode.referTo (state, IDs::mode, um, (int) off);
        scaleType.referTo (state, IDs::scaleType, um, (int) Scale::major);
        scaleRoot.referTo (state, IDs::scaleRoot, um, -1);
        octave.referTo (state, IDs::octave, um, 4);
        velocity.referTo (state, IDs::velocity, um, 100.0f);
        gate.referTo (state, IDs::gate, um, 100.0f);
        autoUpdate.referTo (state, IDs::autoUpdate, um, true);
        arpStyle.referTo (state, IDs::arpStle, um, "0123");
        arpSteps.referTo (state, IDs::arpSteps, um, 4);
        arpUpDown.referTo (state, IDs::arpUpDown, um, false);
        arpPlayroot.referTo (state, IDs::arpPlayroot, um, true);
        arpPatternLength.referTo (state, IDs::arpPatternLength, um, 4.0f);
        melodyNoteLength.referTo (state, IDs::melodyNoteLength, um, BeatDuration::fromUnits (0.25));
        allNotes.referTo (state, IDs::allNotes, um, false);
        octaveUp.referTo (state, IDs::octaveUp, um, false);
        octaveDown.referTo (state, IDs::octaveDown, um, false);
        spread.referTo (state, IDs::spread, um, false);
        hash.referTo (state, IDs::hash, um, 0);

        progressionList = std::make_unique<ProgressionList> (*this, getOrCreateProgressionState());
        state.addListener (this);
        loadFinishedCallback = std::make_unique<Edit::LoadFinishedCallback<PatternGenerator>> (*this, clip.edit);
    }

    PatternGenerator::~PatternGenerator()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        state.removeListener (this);
        autoUpdateManager.reset();
        loadFinishedCallback.reset();
        progressionList.reset();
    }

    juce::UndoManager* PatternGenerator::getUndoManager() const
    {
        return &clip.edit.getUndoManager();
    }

    MidiClip* PatternGenerator::getMidiClip() const
    {
        return dynamic_cast<MidiClip*> (&clip);
    }

    bool PatternGenerator::isChordClip() const
    {
        return dynamic_cast<ChordClip*> (&clip) != nullptr;
    }

    juce::ValueTree PatternGenerator::getOrCreateProgressionState()
    {
        auto progression = state.getChildWithName (IDs::PROGRESSION);

        if (! progression.isValid())
        {
            progression = juce::ValueTree (IDs::PROGRESSION);
            state.addChild (progression, -1, getUndoManager());
        }

        return progression;
    }

    void PatternGenerator::editFinishedLoading()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (auto* mc = getMidiClip())
        {
            const auto& sequence = mc->getSequence();

            if (getNoteHash (sequence, true) == (juce::int64) state.getProperty (IDs::hash, 0))
                hash = getNoteHash (sequence);
        }

        updateAutoUpdateManager (state.getProperty (IDs::mode, (int) off));
    }

    void PatternGenerator::updateAutoUpdateManager (int newMode)
    {
        if (newMode == off)
            autoUpdateManager.reset();
        else if (autoUpdateManager == nullptr)
            autoUpdateManager = std::make_unique<AutoUpdateManager> (*this);
    }

    void PatternGenerator::triggerAutoUpdate()
    {
        if (autoUpdateManager != nullptr)
            autoUpdateManager->requestUpdate();
    }

    void PatternGenerator::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
    {
        if (v != state)
            return;

        if (property == IDs::mode)
            updateAutoUpdateManager (state.getProperty (IDs::mode, (int) off));
        else if (property == IDs::arpSteps || property == IDs::arpUpDown)
            keepArpStyleConsistent();
    }

    //==============================================================================
    Scale PatternGenerator::getScaleAtBeat (BeatPosition b) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto t = clip.getTimeOfContentBeat (b) + TimeDuration::fromUnits (0.0001);
        const int root = state.getProperty (IDs::scaleRoot, -1);
        const int ownType = state.getProperty (IDs::scaleType, (int) Scale::major);
        const int currentMode = state.getProperty (IDs::mode, (int) off);

        if (! isChordClip() && (currentMode == off || root == -2))
        {
            if (auto* chordClip = getChordClipAt (t))
                if (auto* g = chordClip->getPatternGenerator())
                    return g->getScaleAtBeat (chordClip->getContentBeatAtTime (t));

            return Scale (getPitchAt (clip.edit, t).scale);
        }

        if (root == -1)
            return Scale (getPitchAt (clip.edit, t).scale);

        return Scale ((Scale::ScaleType) ownType);
    }

    int PatternGenerator::getKeyAtBeat (BeatPosition b) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const int root = state.getProperty (IDs::scaleRoot, -1);
        const int currentMode = state.getProperty (IDs::mode, (int) off);

        auto keyOfEdit = [&]
        {
            const auto clipStartBeat = clip.edit.getTempoSequence().toBeats (clip.getPosition().getStart());
            return positiveModulo (getPitchAtBeat (clip.edit, clipStartBeat + BeatDuration::fromUnits (toBeats (b))).pitch, 12);
        };

        if (isChordClip() || (currentMode != off && root != -2))
            return root != -1 ? root : keyOfEdit();

        const auto t = clip.getTimeOfContentBeat (b) + TimeDuration::fromUnits (0.0001);

        if (auto* chordClip = getChordClipAt (t))
            if (auto* g = chordClip->getPatternGenerator())
                return g->getKeyAtBeat (chordClip->getContentBeatAtTime (t));

        return keyOfEdit();
    }

    ChordClip* PatternGenerator::getChordClipAt (TimePosition t) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (auto* chordTrack = clip.edit.getChordTrack())
            for (auto* c : chordTrack->getClips())
                if (c->getPosition().getStart() <= t && c->getPosition().getEnd() > t)
                    return dynamic_cast<ChordClip*> (c);

        return nullptr;
    }

    juce::StringArray PatternGenerator::getTriadNames() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto scale = getScaleAtBeat ({});
        juce::StringArray names;

        for (int i = 0; i < 7; ++i)
            names.add (scale.getDegreeName (i));

        return names;
    }

    juce::StringArray PatternGenerator::getSeventhNames() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto names = getTriadNames();

        for (auto& n : names)
            n << "7";

        return names;
    }

    juce::String PatternGenerator::formatRomanNumeral (const juce::String& name) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (! isRomanNumeralChordName (name))
            return name;

        auto result = getScaleAtBeat ({}).getDegreeName (findRomanDegree (name));

        if (name.containsChar ('7'))
            result << "7";

        return result;
    }

    juce::Array<PatternGenerator::ProgressionItem*> PatternGenerator::getProgression() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        return progressionList->objects;
    }

    juce::StringArray PatternGenerator::getChordProgression (bool raw) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        juce::StringArray names;

        for (auto* item : progressionList->objects)
        {
            if (raw)
                names.add (item->chordName.get());
            else if (item->isRomanNumeral())
                names.add (formatRomanNumeral (item->chordName.get()));
            else
                names.add (item->getChordName());
        }

        return names;
    }

    //==============================================================================
    void PatternGenerator::appendProgressionItem (const juce::String& name, const juce::String& pitchList)
    {
        juce::ValueTree item (IDs::PROGRESSIONITEM);
        item.setProperty (IDs::name, isRomanNumeralChordName (name) ? reduceRomanNumeral (name) : name, nullptr);

        if (pitchList.isNotEmpty())
            item.setProperty (IDs::pitches, pitchList, nullptr);

        getOrCreateProgressionState().addChild (item, -1, getUndoManager());
    }

    void PatternGenerator::setChordProgression (const juce::StringArray& names)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto progression = getOrCreateProgressionState();
        progression.removeAllChildren (getUndoManager());

        for (int i = 0; i < juce::jmin (maxNumChords, names.size()); ++i)
            appendProgressionItem (names[i], {});
    }

    void PatternGenerator::addChordToProgression (const juce::String& name, const juce::String& pitchList)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (getOrCreateProgressionState().getNumChildren() < maxNumChords)
            appendProgressionItem (name, pitchList);
    }

    void PatternGenerator::duplicateProgressionItem (int index)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto progression = getOrCreateProgressionState();
        auto item = progression.getChild (index);

        if (item.isValid())
            progression.addChild (item.createCopy(), index + 1, getUndoManager());
    }

    void PatternGenerator::removeProgressionItem (int index)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        getOrCreateProgressionState().removeChild (index, getUndoManager());
    }

    void PatternGenerator::removeProgressionItems (int start, int count)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto progression = getOrCreateProgressionState();
        const int num = progression.getNumChildren();
        const int first = juce::jlimit (0, num, start);
        const int end = juce::jlimit (0, num, start + count);

        for (int i = end; --i >= first;)
            progression.removeChild (i, getUndoManager());
    }

    void PatternGenerator::moveProgressionItem (int fromIndex, int toIndex)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto progression = getOrCreateProgressionState();
        auto item = progression.getChild (fromIndex);

        if (! item.isValid())
            return;

        progression.removeChild (item, getUndoManager());
        progression.addChild (item, fromIndex >= toIndex ? toIndex : toIndex - 1, getUndoManager());
    }

    void PatternGenerator::clearProgression()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        getOrCreateProgressionState().removeAllChildren (getUndoManager());
    }

    void PatternGenerator::copyProgressionFrom (const juce::ValueTree& other)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto progression = getOrCreateProgressionState();
        progression.removeAllChildren (getUndoManager());

        for (int i = 0; i < other.getNumChildren(); ++i)
            progression.addChild (other.getChild (i).createCopy(), i, getUndoManager());
    }

    void PatternGenerator::clampProgressionLengths()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        for (auto* item : progressionList->objects)
            if (item->lengthInBeats.get() > patternSpanBeats)
                item->lengthInBeats = patternSpanBeats;
    }

    void PatternGenerator::setChordPatternState (const juce::ValueTree& v)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto* um = getUndoManager();
        state.removeChild (state.getChildWithName (IDs::CHORDPATTERN), um);
        state.addChild (v, -1, um);
    }

    void PatternGenerator::setBassPatternState (const juce::ValueTree& v)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto* um = getUndoManager();
        state.removeChild (state.getChildWithName (IDs::BASSPATTERN), um);
        state.addChild (v, -1, um);
    }

    //==============================================================================
    juce::String PatternGenerator::getFirstArpStyle() const
    {
        juce::String style;

        for (int i = 0; i < getNumArpSteps(); ++i)
            style << juce::String (i);

        if ((bool) state.getProperty (IDs::arpUpDown, false) && style.length() > 2)
            style << reversed (style.substring (1, style.length() - 1));

        return style;
    }

    int PatternGenerator::getNumArpSteps() const
    {
        // A style names each note position with one digit, and every order of ten
        // positions would already be millions of styles: a stored count beyond what
        // the styles can offer is read as the most they can.
        return juce::jlimit (1, maxArpSteps, (int) state.getProperty (IDs::arpSteps, 4));
    }

    juce::StringArray PatternGenerator::getArpStyles() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        juce::String base;

        for (int i = 0; i < getNumArpSteps(); ++i)
            base << juce::String (i);

        juce::StringArray styles;
        auto chars = base.toStdString();

        do
        {
            juce::String style (chars);

            if (arpUpDown.get() && style.length() > 2)
                style << reversed (style.substring (1, style.length() - 1));

            styles.add (style);
        }
        while (std::next_permutation (chars.begin(), chars.end()));

        return styles;
    }

    void PatternGenerator::keepArpStyleConsistent()
    {
        // Only the first style is needed here, so the list is not built.
        const int steps = getNumArpSteps();
        const bool upDown = state.getProperty (IDs::arpUpDown, false);
        const int expectedLength = upDown ? 2 * steps - 2 : steps;

        if (state[IDs::arpStle].toString().length() != expectedLength)
            state.setProperty (IDs::arpStle, getFirstArpStyle(), getUndoManager());
    }

    //==============================================================================
    juce::int64 PatternGenerator::getNoteHash (const MidiList& list, bool olderForm)
    {
        const auto& notes = list.getNotes();
        auto value = (juce::uint64) (notes.size() + 1);

        for (auto* n : notes)
        {
            const auto h = (juce::uint64) ((juce::int64) n->getVelocity() * 3083)
                         ^ (juce::uint64) (n->isMute() ? 877 : 947)
                         ^ (juce::uint64) ((juce::int64) n->getColour() * 467)
                         ^ (juce::uint64) ((juce::int64) n->getNoteNumber() * 31)
                         ^ (juce::uint64) (juce::int64) (toBeats (n->getStartBeat()) * 73)
                         ^ (juce::uint64) (juce::int64) (toBeats (n->getLengthBeats()) * 233);

            value = olderForm ? (value ^ h) : (value ^ h) * 7;
        }

        return (juce::int64) value;
    }

    void PatternGenerator::storePatternHash()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto* mc = getMidiClip();
        hash = mc != nullptr ? getNoteHash (mc->getSequence()) : 0;
    }

    bool PatternGenerator::canAutoUpdate() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto* mc = getMidiClip();
        return mc != nullptr && autoUpdate.get() && getNoteHash (mc->getSequence()) == hash.get();
    }

    void PatternGenerator::setAutoUpdate (bool shouldUpdate)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        autoUpdate = shouldUpdate;

        if (shouldUpdate)
            generatePattern();
    }

    //==============================================================================
    void PatternGenerator::generatePattern()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (auto* mc = getMidiClip())
        {
            if (auto* track = dynamic_cast<AudioTrack*> (mc->getTrack()))
            {
                const int channel = mc->getSequence().getMidiChannel().getChannelNumber();
                const auto status = 0xb0 + juce::jlimit (0, 15, channel - 1);
                track->pushLiveMidiMessage (juce::MidiMessage ((juce::uint8) status, 123, 0, 0.0), 0);
            }
        }

        switch (mode.get())
        {
            case off:
                clearPattern();
                hash = 0;
                return;

            case arpeggio:  generateArpPattern();    break;
            case chords:    generateChordPattern();  break;
            case bass:      generateBassPattern();   break;
            case melody:    generateMelodyPattern(); break;
            default:        return;
        }

        storePatternHash();
    }

    void PatternGenerator::clearPattern()
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD

        if (auto* mc = getMidiClip())
            mc->getSequence().clear (getUndoManager());
    }

    double PatternGenerator::getProgressionItems (juce::OwnedArray<ProgressionItem>& items, bool keepAll) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto& self = const_cast<PatternGenerator&> (*this);

        if (mode.get() != off && scaleRoot.get() != -2)
        {
            for (auto* item : progressionList->objects)
                items.add (new ProgressionItem (self, item->state, false));

            return 0.0;
        }

        auto& tempo = clip.edit.getTempoSequence();
        auto addRest = [&] (double length)
        {
            juce::ValueTree rest (IDs::PROGRESSIONITEM);
            rest.setProperty (IDs::length, length, nullptr);
            items.add (new ProgressionItem (self, rest, false));
        };

        const auto chordClips = getOutermostChordClips (clip.edit);
        juce::Array<double> starts;

        for (auto* c : chordClips)
            starts.addUsingDefaultSort (toBeats (tempo.toBeats (c->getPosition().getStart())));

        double v = 0.0;

        for (auto* c : chordClips)
        {
            const double s = toBeats (tempo.toBeats (c->getPosition().getStart()));

            if (s > v)
            {
                addRest (s - v);
                v = s;
            }

            auto* g = c->getPatternGenerator();

            if (g == nullptr)
                continue;

            const auto sourceItems = g->getProgression();
            double passLength = 0.0;

            for (auto* item : sourceItems)
                passLength += item->lengthInBeats.get();

            // Items that add up to no length could never fill the clip: treat them as none.
            if (sourceItems.isEmpty() || passLength <= 0.0)
                continue;

            double region = toBeats (c->getLengthInBeats());

            for (auto next : starts)
            {
                if (next > s)
                {
                    region = juce::jmin (region, next - s);
                    break;
                }
            }

            double used = 0.0;

            for (int i = 0; used < region; i = (i + 1) % sourceItems.size())
            {
                auto* newItem = new ProgressionItem (self, sourceItems[i]->state.createCopy(), false);
                newItem->lengthInBeats = juce::jmin (newItem->lengthInBeats.get(), region - used);
                used += newItem->lengthInBeats.get();
                items.add (newItem);
            }

            v += region;
        }

        addRest (chordTrackTailBeats);

        double startBeat = toBeats (tempo.toBeats (clip.getPosition().getStart()));

        if (! keepAll)
        {
            while (! items.isEmpty() && startBeat >= items.getFirst()->lengthInBeats.get())
            {
                startBeat -= items.getFirst()->lengthInBeats.get();
                items.remove (0);
            }
        }

        return startBeat;
    }

    MidiNote* PatternGenerator::addPatternNote (MidiList& sequence, int noteNumber, double start, double length,
                                                int noteVelocity, int colourIndex, juce::UndoManager* um) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const double clipLength = toBeats (clip.getLengthInBeats());

        if (! juce::isPositiveAndBelow (noteNumber, 128) || start + length <= 0.0
             || start >= clipLength || length < 0.00001)
            return nullptr;

        if (start < 0.0)
        {
            length += start;
            start = 0.0;
        }

        if (start + length > clipLength)
            length = clipLength - start;

        return sequence.addNote (noteNumber, beatFromDouble (start), beatDurationFromDouble (length),
                                 noteVelocity, colourIndex, um);
    }

    //==============================================================================
    /** What every generator's walk over the progression starts from. */
    struct PatternGenerator::Walk
    {
        juce::OwnedArray<ProgressionItem> items;
        MidiList* sequence = nullptr;
        juce::UndoManager* undoManager = nullptr;
        double position = 0.0, end = 0.0;
        int colour = 0;

        /** The scale, key and base note of a chord item at the current position. */
        struct ChordContext
        {
            Scale scale;
            int key = 0, root = 0, base = 0;
            Chord chord;
        };

        ChordContext getContext (const PatternGenerator& g, const ProgressionItem& item) const
        {
            return getContextAt (g, item, position);
        }

        static ChordContext getContextAt (const PatternGenerator& g, const ProgressionItem& item, double beat)
        {
            ChordContext c;
            c.scale = g.getScaleAtBeat (beatFromDouble (beat));
            c.key = g.getKeyAtBeat (beatFromDouble (beat));
            c.root = item.getRootNote (c.key, c.scale);
            c.chord = item.getChord (c.scale);
            c.base = c.root + 12 * item.octave.get() + 12 * g.octave.get() - 12;
            return c;
        }

        /** Visits the items in turn, one per step, from the clip's start to its end;
            the visitor gets each chord item with its context and the step number. */
        template <typename Visitor>
        void forEachItem (const PatternGenerator& g, Visitor&& visitChordItem)
        {
            for (int step = 0; step < maxWalkSteps && position < end; ++step)
            {
                auto& item = *items[step % items.size()];

                if (item.chordName.get().isNotEmpty())
                    visitChordItem (item, getContext (g, item), step);

                position += item.lengthInBeats.get();
            }
        }

        /** A note of a pattern row under the item at the current position. */
        void addRowNote (const PatternGenerator& g, int noteNumber, const PatternNote& p, double itemLength)
        {
            g.addPatternNote (*sequence, noteNumber, position + p.start,
                              juce::jmin (itemLength - p.start, g.gate.get() / 100.0 * p.length),
                              (int) (g.velocity.get() / 100.0 * p.velocity), colour, undoManager);
        }
    };

    bool PatternGenerator::startWalk (Walk& walk)
    {
        auto* mc = getMidiClip();

        if (mc == nullptr)
            return false;

        clearPattern();

        // A clip without a sequence of its own answers a shared empty list that nothing
        // plays or saves: notes written there would be lost.
        if (! mc->getSequence().state.getParent().isValid())
            return false;

        const double offset = getProgressionItems (walk.items, false);

        if (walk.items.isEmpty())
            return false;

        clip.setOffset ({});

        walk.sequence = &mc->getSequence();
        walk.undoManager = getUndoManager();
        walk.end = toBeats (clip.isLooping() ? clip.getLoopLengthBeats() : clip.getLengthInBeats());
        walk.position = -offset;
        walk.colour = clip.edit.engine.getEngineBehaviour().getNewNoteColour();
        return true;
    }

    void PatternGenerator::generateArpPattern()
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD
        Walk walk;

        if (! startWalk (walk))
            return;

        juce::Array<int> styleIndexes;

        for (auto c : arpStyle.get())
            styleIndexes.add (juce::CharacterFunctions::isDigit (c) ? (int) (c - '0') : 0);

        // An empty style plays the chord's first note at every step.
        if (styleIndexes.isEmpty())
            styleIndexes.add (0);

        const double stepLength = arpPatternLength.get() / (double) styleIndexes.size();
        const int noteVelocity = (int) (velocity.get() / 100.0f * 127.0f);

        int itemIndex = 0, stylePosition = 0;
        bool firstStepOfItem = true;
        double remaining = walk.items[0]->lengthInBeats.get();

        for (int step = 0; step < maxWalkSteps && walk.position < walk.end; ++step)
        {
            auto& item = *walk.items[itemIndex];
            const double o = juce::jmin (remaining, stepLength);

            if (item.chordName.get().isNotEmpty())
            {
                const auto context = walk.getContext (*this, item);
                const auto steps = context.chord.getSteps (item.inversion.get());
                juce::Array<int> notes;

                for (int octaveShift : { 0, 12, 24 })
                    for (auto s : steps)
                        notes.add (s + octaveShift);

                const int index = styleIndexes[stylePosition];
                const int note = juce::isPositiveAndBelow (index, notes.size()) ? notes[index] : 0;

                addPatternNote (*walk.sequence, context.base + note, walk.position, gate.get() / 100.0 * o,
                                noteVelocity, walk.colour, walk.undoManager);

                if (firstStepOfItem && arpPlayroot.get())
                    addPatternNote (*walk.sequence, context.base - 12, walk.position, remaining,
                                    noteVelocity, walk.colour, walk.undoManager);
            }

            firstStepOfItem = false;
            remaining -= o;

            if (remaining < 0.0001)
            {
                itemIndex = (itemIndex + 1) % walk.items.size();
                remaining = walk.items[itemIndex]->lengthInBeats.get();
                stylePosition = 0;
                firstStepOfItem = true;
            }
            else
            {
                stylePosition = (stylePosition + 1) % styleIndexes.size();
            }

            walk.position += o;
        }
    }

    void PatternGenerator::generateChordPattern()
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD
        Walk walk;

        if (! startWalk (walk))
            return;

        const auto rows = expandPatternRows (state.getChildWithName (IDs::CHORDPATTERN));

        if (rows.empty())
            return;

        walk.forEachItem (*this, [&] (ProgressionItem& item, const Walk::ChordContext& context, int step)
        {
            auto notes = context.chord.getSteps (item.inversion.get());

            if (notes.isEmpty())
                return;

            const int first = notes[0];

            if (octaveDown.get())
                notes.add (first - 12);

            if (octaveUp.get())
                notes.add (first + 12);

            if (spread.get())
            {
                notes.add (notes[1] + 12);
                notes.remove (1);
            }

            for (auto n : notes)
                for (auto& p : rows[(size_t) (step % (int) rows.size())])
                    if (p.start < item.lengthInBeats.get())
                        walk.addRowNote (*this, context.base + n, p, item.lengthInBeats.get());
        });
    }

    void PatternGenerator::generateBassPattern()
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD
        Walk walk;

        if (! startWalk (walk))
            return;

        const auto rows = expandPatternRows (state.getChildWithName (IDs::BASSPATTERN));

        if (rows.empty())
            return;

        walk.forEachItem (*this, [&] (ProgressionItem& item, const Walk::ChordContext& context, int step)
        {
            const auto offsets = context.scale.getSteps (3);
            const int rootIndex = offsets.indexOf (positiveModulo (context.root - context.key, 12));

            for (auto& p : rows[(size_t) (step % (int) rows.size())])
            {
                if (p.pitch >= 7 || p.start >= item.lengthInBeats.get())
                    continue;

                // An offset outside the list counts as 0.
                const int interval = offsets[rootIndex + p.pitch] - offsets[rootIndex];
                walk.addRowNote (*this, context.base + interval + 12 * p.octave, p, item.lengthInBeats.get());
            }
        });
    }

    void PatternGenerator::generateMelodyPattern()
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD
        Walk walk;

        if (! startWalk (walk))
            return;

        auto& tempo = clip.edit.getTempoSequence();
        int denominator = 4;

        if (auto* timeSig = tempo.getTimeSigAt (clip.getPosition().getStart()))
            denominator = timeSig->denominator.get();

        const double e = toBeats (melodyNoteLength.get()) * denominator;

        // A step too short to hold a note would make an endless grid.
        if (! (e >= MidiNote::minimumLengthBeats))
            return;

        struct GridStep { double start, length; };
        std::vector<GridStep> grid;

        for (double s = 0.0; s < patternSpanBeats; s += e)
            grid.push_back ({ s, juce::jmin (e, patternSpanBeats - s) });

        const int noteVelocity = (int) (velocity.get() / 100.0f * 127.0f);

        auto writeMutedNote = [&] (int noteNumber, const GridStep& g, double itemLength, int colour)
        {
            if (auto* n = addPatternNote (*walk.sequence, noteNumber, walk.position + g.start,
                                          juce::jmin (itemLength - g.start, gate.get() / 100.0 * g.length),
                                          noteVelocity, colour, walk.undoManager))
                n->setMute (true, walk.undoManager);
        };

        walk.forEachItem (*this, [&] (ProgressionItem& item, const Walk::ChordContext& context, int)
        {
            const double length = item.lengthInBeats.get();

            if (! allNotes.get())
            {
                for (auto n : context.chord.getSteps (item.inversion.get()))
                    for (auto& g : grid)
                        if (g.start < length)
                            for (int shift : { 0, 12 })
                                writeMutedNote (context.base + n + shift, g, length, walk.colour);

                return;
            }

            juce::Array<int> chordNotes;

            for (auto s : context.chord.getSteps())
            {
                chordNotes.add (context.base + s);
                chordNotes.add (context.base + s + 12);
            }

            chordNotes.sort();
            int used = 0;

            for (int octaveShift : { 0, 12, 24 })
            {
                for (auto s : context.scale.getSteps())
                {
                    const int candidate = context.key + octaveShift + s + (context.base - context.root);

                    if (used >= maxMelodyPitches || (! chordNotes.isEmpty() && candidate < chordNotes.getFirst()))
                        continue;

                    ++used;

                    for (auto& g : grid)
                        if (g.start < length)
                            writeMutedNote (candidate, g, length, chordNotes.contains (candidate) ? 0 : 2);
                }
            }
        });
    }

    //==============================================================================
    void PatternGenerator::playProgressionItem (int index)
    {
        auto* item = progressionList->objects[index];
        auto* mc = getMidiClip();
        auto* track = mc != nullptr ? dynamic_cast<AudioTrack*> (mc->getTrack()) : nullptr;

        if (item == nullptr || track == nullptr)
            return;

        double startBeat = 0.0;

        for (int i = 0; i < index; ++i)
            startBeat += progressionList->objects.getUnchecked (i)->lengthInBeats.get();

        const auto context = Walk::getContextAt (*this, *item, startBeat);
        const auto channel = (juce::uint8) juce::jlimit (0, 255, mc->getSequence().getMidiChannel().getChannelNumber());
        const auto noteVelocity = (juce::uint8) juce::jlimit (0, 255, (int) (velocity.get() / 100.0f * 127.0f));
        bool isFirst = true;

        for (auto step : context.chord.getSteps (item->inversion.get()))
        {
            const auto note = context.base + step;

            if (note < 0 || note > 127)
                continue;

            // The chord replaces whatever was previewed before it.
            track->playPreviewNote (note, channel, noteVelocity, isFirst, false, false);
            isFirst = false;
        }
    }

    PatternGenerator::NoteType PatternGenerator::getNoteType (const MidiNote& note) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto t = note.getStartBeat();
        const int n = note.getNoteNumber();
        const auto scale = getScaleAtBeat (t);
        const int key = getKeyAtBeat (t);
        const bool inScale = scale.getSteps().contains (positiveModulo (n - key, 12));
        const auto scaleAnswer = inScale ? scaleNote : otherNote;

        juce::OwnedArray<ProgressionItem> items;
        const double offset = getProgressionItems (items, false);

        if (items.isEmpty())
            return scaleAnswer;

        const double end = clip.isLooping() ? toBeats (clip.getLoopLengthBeats())
                                            : toBeats (clip.getLengthInBeats()) + toBeats (clip.getOffsetInBeats());
        const double target = toBeats (t) + 0.0001;
        double position = -offset;

        for (int i = 0; i < maxWalkSteps && position < end; ++i)
        {
            auto& item = *items[i % items.size()];
            const double length = item.lengthInBeats.get();

            if (target >= position && target < position + length)
            {
                const auto chord = item.getChord (scale);

                if (! chord.isValid())
                    return scaleAnswer;

                const int root = item.getRootNote (key, scale);
                const int interval = positiveModulo (n - root, 12);
                bool isChordNote = false;

                for (auto s : chord.getSteps())
                    isChordNote = isChordNote || positiveModulo (s, 12) == interval;

                if (isChordNote)
                    return inScale ? chordAndScaleNote : chordNote;

                return scaleAnswer;
            }

            position += length;
        }

        return scaleAnswer;
    }
}
