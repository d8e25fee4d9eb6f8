#include "engine/model/clips/StepClip.h"

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/GrooveTemplate.h"
#include "engine/model/edit/GrooveTemplateManager.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/Track.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/UIBehaviour.h"

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        // One generator for every step clip, never reseeded, so each generation draws anew.
        juce::Random& getSharedRandom()
        {
            static juce::Random random = []
            {
                juce::Random r;
                r.setSeedRandomly();
                return r;
            }();

            return random;
        }

        juce::StringArray splitList (const juce::String& text)
        {
            return juce::StringArray::fromTokens (text, false);
        }

        double parseGate (const juce::String& token)
        {
            if (token.containsChar ('/'))
            {
                const auto divisor = token.fromFirstOccurrenceOf ("/", false, false).getDoubleValue();
                return divisor == 0.0 ? 0.0 : token.upToFirstOccurrenceOf ("/", false, false).getDoubleValue() / divisor;
            }

            return token.getDoubleValue();
        }

        template <typename Type>
        juce::String joinList (const juce::Array<Type>& values)
        {
            juce::StringArray tokens;

            for (auto v : values)
                tokens.add (juce::String (v));

            return tokens.joinIntoString (" ");
        }

        bool isValidChannelIndex (int c)
        {
            return c >= 0 && c < StepClip::maxNumChannels;
        }

        constexpr double minimumNoteLengthBeats = 0.0001;
        const BeatDuration fallbackSlotLength = BeatDuration::fromUnits (4.0);
    }

    //==============================================================================
    StepClip::Channel::Channel (StepClip& c, const juce::ValueTree& v)
        : clip (c), state (v)
    {
        auto* um = &clip.edit.getUndoManager();
        channel.referTo (state, IDs::channel, um, 1);
        noteNumber.referTo (state, IDs::note, um, 60);
        noteVelocity.referTo (state, IDs::velocity, um, 96);
        grooveTemplate.referTo (state, IDs::groove, um);
        grooveStrength.referTo (state, IDs::grooveStrength, um, 0.1f);
        name.referTo (state, IDs::name, um);
    }

    StepClip::Channel::~Channel()
    {
        notifyListenersOfDeletion();
    }

    int StepClip::Channel::getIndex() const
    {
        return state.getParent().indexOf (state);
    }

    juce::String StepClip::Channel::getDisplayName() const
    {
        const auto n = name.get();
        return n.isNotEmpty() ? n : juce::String (getIndex() + 1);
    }

    bool StepClip::Channel::usesGrooveStrength() const
    {
        if (grooveTemplate.get().isEmpty())
            return false;

        if (auto* groove = clip.edit.engine.getGrooveTemplateManager().getTemplateByName (grooveTemplate.get()))
        {
            const bool hasShift = std::any_of (groove->shifts.begin(), groove->shifts.end(),
                                               [] (float shift) { return shift != 0.0f; });
            return hasShift && groove->parameterized;
        }

        return false;
    }

    //==============================================================================
    StepClip::ChannelList::ChannelList (StepClip& c, const juce::ValueTree& channelsTree)
        : ValueTreeObjectList<Channel> (channelsTree), clip (c)
    {
        rebuildObjects();
    }

    StepClip::ChannelList::~ChannelList()
    {
        freeObjects();
    }

    bool StepClip::ChannelList::isSuitableType (const juce::ValueTree& v) const
    {
        return v.hasType (IDs::CHANNEL);
    }

    StepClip::Channel* StepClip::ChannelList::createNewObject (const juce::ValueTree& v)
    {
        return new Channel (clip, v);
    }

    void StepClip::ChannelList::deleteObject (Channel* c)
    {
        std::unique_ptr<Channel> deleter (c);
    }

    //==============================================================================
    StepClip::Pattern::Pattern (StepClip& c, const juce::ValueTree& v)
        : clip (c), state (v)
    {
    }

    int StepClip::Pattern::getNumNotes() const                 { return state[IDs::numNotes]; }
    void StepClip::Pattern::setNumNotes (int n)                { state.setProperty (IDs::numNotes, n, &clip.edit.getUndoManager()); }
    double StepClip::Pattern::getNoteLength() const            { return state[IDs::noteLength]; }
    void StepClip::Pattern::setNoteLength (double length)      { state.setProperty (IDs::noteLength, length, &clip.edit.getUndoManager()); }

    juce::ValueTree StepClip::Pattern::getRow (int c) const
    {
        return isValidChannelIndex (c) ? state.getChild (c) : juce::ValueTree();
    }

    void StepClip::Pattern::setRowProperty (int c, const juce::Identifier& property, const juce::String& text)
    {
        if (auto row = getRow (c); row.isValid())
            row.setProperty (property, text, &clip.edit.getUndoManager());
    }

    juce::BigInteger StepClip::Pattern::getChannel (int c) const
    {
        juce::BigInteger bits;

        if (auto row = getRow (c); row.isValid())
            bits.parseString (row[IDs::pattern].toString(), 2);

        return bits;
    }

    void StepClip::Pattern::setChannel (int c, const juce::BigInteger& bits)
    {
        if (! isValidChannelIndex (c))
            return;

        while (c >= state.getNumChildren())
        {
            if (bits.isZero())
                return;

            insertChannel (-1);
        }

        setRowProperty (c, IDs::pattern, bits.toString (2, 1));
    }

    juce::Array<int> StepClip::Pattern::getVelocities (int c) const
    {
        juce::Array<int> values;

        for (auto& token : splitList (getRow (c)[IDs::velocities].toString()))
            values.add (token.getIntValue());

        return values;
    }

    void StepClip::Pattern::setVelocities (int c, const juce::Array<int>& values)
    {
        setRowProperty (c, IDs::velocities, joinList (values));
    }

    juce::Array<double> StepClip::Pattern::getGates (int c) const
    {
        juce::Array<double> values;

        for (auto& token : splitList (getRow (c)[IDs::gates].toString()))
            values.add (parseGate (token));

        return values;
    }

    void StepClip::Pattern::setGates (int c, const juce::Array<double>& values)
    {
        setRowProperty (c, IDs::gates, joinList (values));
    }

    juce::Array<float> StepClip::Pattern::getProbabilities (int c) const
    {
        juce::Array<float> values;

        for (auto& token : splitList (getRow (c)[IDs::probabilities].toString()))
            values.add (token.getFloatValue());

        return values;
    }

    void StepClip::Pattern::setProbabilities (int c, const juce::Array<float>& values)
    {
        setRowProperty (c, IDs::probabilities, joinList (values));
    }

    bool StepClip::Pattern::getNote (int c, int s) const
    {
        if (s < 0)
            return false;

        const auto bits = getChannel (c);
        return s <= bits.getHighestBit() && bits[s];
    }

    void StepClip::Pattern::setNote (int c, int s, bool value)
    {
        if (value == getNote (c, s) || s < 0 || s >= getNumNotes() || ! isValidChannelIndex (c))
            return;

        auto bits = getChannel (c);
        bits.setBit (s, value);
        setChannel (c, bits);

        if (value)
        {
            const auto velocities = getVelocities (c);

            if (s < velocities.size() && velocities[s] == 0)
                setVelocity (c, s, 96);

            const auto gates = getGates (c);

            if (s < gates.size() && gates[s] == 0.0)
                setGate (c, s, 1.0);
        }
    }

    void StepClip::Pattern::setVelocity (int c, int s, int velocity)
    {
        if (! isValidChannelIndex (c) || s < 0)
            return;

        setNote (c, s, true);

        auto velocities = getVelocities (c);

        while (velocities.size() <= s)
            velocities.add (127);

        velocities.set (s, velocity);
        setVelocities (c, velocities);
    }

    void StepClip::Pattern::setGate (int c, int s, double gate)
    {
        if (! isValidChannelIndex (c) || s < 0)
            return;

        setNote (c, s, gate != 0.0);

        auto gates = getGates (c);

        while (gates.size() <= s)
            gates.add (1.0);

        gates.set (s, gate);
        setGates (c, gates);
    }

    void StepClip::Pattern::clearChannel (int c)
    {
        setChannel (c, {});
    }

    void StepClip::Pattern::insertChannel (int index)
    {
        state.addChild (juce::ValueTree (IDs::CHANNEL), index, &clip.edit.getUndoManager());
    }

    void StepClip::Pattern::randomiseChannel (int c)
    {
        clearChannel (c);

        juce::Random r;
        r.setSeedRandomly();

        for (int s = 0; s < getNumNotes(); ++s)
            setNote (c, s, r.nextBool());
    }

    void StepClip::Pattern::randomiseSteps()
    {
        const int numChannels = juce::jmin (clip.getChannels().size(), maxNumChannels);

        if (numChannels == 0)
            return;

        juce::Random r;
        r.setSeedRandomly();

        std::vector<juce::BigInteger> rows ((size_t) numChannels);

        for (int s = 0; s < getNumNotes(); ++s)
            rows[(size_t) r.nextInt (numChannels)].setBit (s);

        for (int c = 0; c < numChannels; ++c)
            setChannel (c, rows[(size_t) c]);
    }

    void StepClip::Pattern::shiftChannel (int c, bool later)
    {
        auto bits = getChannel (c);

        if (bits.isZero())
            return;

        bits.shiftBits (later ? 1 : -1, 0);
        setChannel (c, bits);
    }

    void StepClip::Pattern::setChannelEvery (int c, int n)
    {
        if (n < 1)
            return;

        auto bits = getChannel (c);

        for (int s = 0; s < getNumNotes(); ++s)
            bits.setBit (s, s % n == 0);

        setChannel (c, bits);
    }

    //==============================================================================
    StepClip::PatternInstance::PatternInstance (StepClip& c, int index)
        : clip (c), patternIndex (index)
    {
    }

    StepClip::PatternInstance::~PatternInstance()
    {
        notifyListenersOfDeletion();
    }

    int StepClip::PatternInstance::getSequenceIndex() const
    {
        return clip.getPatternSequence().indexOf (this);
    }

    juce::String StepClip::PatternInstance::getSelectableDescription()
    {
        const auto variation = TRANS ("Variation 123");

        return clip.getName() + "  -  " + variation.replace ("123", juce::String (getSequenceIndex() + 1))
                + " (" + variation.replace ("123", juce::String (patternIndex + 1)) + ")";
    }

    //==============================================================================
    StepClip::StepClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : Clip (v, owner, id, Type::step)
    {
        auto* um = &edit.getUndoManager();
        channelList = std::make_unique<ChannelList> (*this, getChannelsTree());

        repeatSequence.referTo (state, IDs::repeatSequence, um, false);
        level.dbGain.referTo (state, IDs::volDb, um);
        level.mute.referTo (state, IDs::mute, um);

        if (getChannels().isEmpty())
        {
            static constexpr int defaultNotes[] = { 36, 38, 42, 46, 39, 45, 50, 51 };

            for (int i = 0; i < (int) std::size (defaultNotes); ++i)
                insertNewChannel (-1);

            for (int i = 0; i < (int) std::size (defaultNotes); ++i)
            {
                if (auto* c = getChannels()[i])
                {
                    c->noteNumber = defaultNotes[i];
                    c->name = juce::MidiMessage::getRhythmInstrumentName (defaultNotes[i]);
                }
            }
        }

        if (! state.getChildWithName (IDs::PATTERNS).isValid())
            insertNewPattern();

        if (! state.hasProperty (IDs::sequence))
            insertPatternInstance (0, -1);

        updatePatternInstances();
    }

    StepClip::~StepClip()
    {
        notifyListenersOfDeletion();
        patternInstances.clear();
        channelList.reset();
    }

    juce::ValueTree StepClip::getChannelsTree()
    {
        return state.getOrCreateChildWithName (IDs::CHANNELS, &edit.getUndoManager());
    }

    juce::ValueTree StepClip::getPatternsTree()
    {
        return state.getOrCreateChildWithName (IDs::PATTERNS, &edit.getUndoManager());
    }

    bool StepClip::canBeAddedTo (ClipOwner& owner)
    {
        return canContainMIDI (owner);
    }

    juce::Colour StepClip::getDefaultColour() const
    {
        return juce::Colours::red.withHue (1.0f / 3.0f);
    }

    juce::String StepClip::getSelectableDescription()
    {
        return TRANS ("Step Clip") + " - \"" + getName() + "\"";
    }

    void StepClip::copyPropertiesFrom (Clip& other)
    {
        auto* source = dynamic_cast<StepClip*> (&other);

        if (source == nullptr)
            return;

        Clip::copyPropertiesFrom (other);

        state.setProperty (IDs::repeatSequence, source->state[IDs::repeatSequence], nullptr);
        state.setProperty (IDs::volDb, source->state[IDs::volDb], nullptr);
        state.setProperty (IDs::mute, source->state[IDs::mute], nullptr);

        for (auto childType : { IDs::CHANNELS, IDs::PATTERNS })
            state.getOrCreateChildWithName (childType, nullptr)
                 .copyPropertiesAndChildrenFrom (source->state.getOrCreateChildWithName (childType, nullptr), nullptr);

        state.setProperty (IDs::sequence, source->state[IDs::sequence], nullptr);
        changed();
    }

    //==============================================================================
    void StepClip::insertNewChannel (int index)
    {
        if (getChannels().size() >= maxNumChannels)
        {
            edit.engine.getUIBehaviour().showInfoMessage (TRANS ("This clip already contains the maximum number of channels!"));
            return;
        }

        juce::ValueTree channelState (IDs::CHANNEL);
        channelState.setProperty (IDs::channel, 1, nullptr)
                    .setProperty (IDs::note, 60, nullptr)
                    .setProperty (IDs::velocity, 96, nullptr);

        getChannelsTree().addChild (channelState, index, &edit.getUndoManager());

        for (auto& p : getPatterns())
            p.insertChannel (index);
    }

    void StepClip::removeChannel (int index)
    {
        auto* channel = getChannels()[index];

        if (channel == nullptr)
            return;

        auto* um = &edit.getUndoManager();
        auto channelState = channel->state;
        channelState.getParent().removeChild (channelState, um);

        for (auto& p : getPatterns())
            p.state.removeChild (index, um);
    }

    juce::Array<StepClip::Pattern> StepClip::getPatterns()
    {
        juce::Array<Pattern> patterns;

        for (auto child : state.getChildWithName (IDs::PATTERNS))
            if (child.hasType (IDs::PATTERN))
                patterns.add (Pattern (*this, child));

        return patterns;
    }

    StepClip::Pattern StepClip::getPattern (int index)
    {
        return Pattern (*this, state.getChildWithName (IDs::PATTERNS).getChild (index));
    }

    int StepClip::insertPattern (const Pattern& p)
    {
        auto patterns = getPatternsTree();
        patterns.addChild (p.state.createCopy(), -1, &edit.getUndoManager());
        return patterns.getNumChildren();
    }

    int StepClip::insertNewPattern()
    {
        juce::ValueTree pattern (IDs::PATTERN);
        pattern.setProperty (IDs::numNotes, 4 * getBeatsPerBar(), nullptr)
               .setProperty (IDs::noteLength, 0.25, nullptr);

        return insertPattern (Pattern (*this, pattern));
    }

    void StepClip::removeUnusedPatterns()
    {
        auto patterns = state.getChildWithName (IDs::PATTERNS);
        auto* um = &edit.getUndoManager();

        juce::Array<int> usedIndexes;
        juce::Array<juce::ValueTree> instanceTrees;

        for (auto* instance : patternInstances)
        {
            usedIndexes.addIfNotAlreadyThere (instance->patternIndex);
            instanceTrees.add (patterns.getChild (instance->patternIndex));
        }

        for (int i = patterns.getNumChildren(); --i >= 0;)
            if (! usedIndexes.contains (i))
                patterns.removeChild (i, um);

        juce::StringArray sequence;

        for (auto& tree : instanceTrees)
            if (const int index = patterns.indexOf (tree); tree.isValid() && index >= 0)
                sequence.add (juce::String (index));

        state.setProperty (IDs::sequence, sequence.joinIntoString (","), um);
    }

    //==============================================================================
    void StepClip::setPatternSequence (const juce::ReferenceCountedArray<PatternInstance>& instances)
    {
        juce::StringArray indexes;

        for (auto* instance : instances)
            indexes.add (juce::String (instance->patternIndex));

        state.setProperty (IDs::sequence, indexes.joinIntoString (","), &edit.getUndoManager());
    }

    void StepClip::insertPatternInstance (int patternIndex, int position)
    {
        const int numPatterns = getPatterns().size();
        auto instances = patternInstances;
        instances.insert (position, new PatternInstance (*this, juce::jlimit (0, juce::jmax (0, numPatterns - 1), patternIndex)));
        setPatternSequence (instances);
    }

    void StepClip::setPatternInstance (int position, int patternIndex)
    {
        const int numPatterns = getPatterns().size();
        auto instances = patternInstances;
        PatternInstance::Ptr instance (new PatternInstance (*this, juce::jlimit (0, juce::jmax (0, numPatterns - 1), patternIndex)));

        if (position >= 0)
        {
            if (position < instances.size())
                instances.set (position, instance);
            else
                instances.add (instance);
        }

        setPatternSequence (instances);
    }

    void StepClip::updatePatternInstances()
    {
        const auto tokens = juce::StringArray::fromTokens (state[IDs::sequence].toString(), ",", {});
        auto instances = patternInstances;

        instances.removeRange (tokens.size(), instances.size());

        for (int i = 0; i < tokens.size(); ++i)
        {
            const int index = tokens[i].getIntValue();

            if (auto* existing = instances[i].get(); existing != nullptr && existing->patternIndex == index)
                continue;

            PatternInstance::Ptr instance (new PatternInstance (*this, index));

            if (i < instances.size())
                instances.set (i, instance);
            else
                instances.add (instance);
        }

        std::swap (patternInstances, instances);

        for (auto* old : instances)
            if (! patternInstances.contains (old))
                SelectionManager::deselectFromAllManagers (old);

        sendChangeMessage();
    }

    bool StepClip::getCell (int patternIndex, int channel, int step)
    {
        return getPattern (patternIndex).getNote (channel, step);
    }

    int StepClip::getBeatsPerBar()
    {
        if (auto* timeSig = edit.getTempoSequence().getTimeSigAt (getPosition().getStart()))
            return timeSig->numerator.get();

        return 4;
    }

    //==============================================================================
    StepClip::PatternInstance* StepClip::getInstanceForSlot (int slot) const
    {
        const int count = patternInstances.size();

        if (count == 0)
            return nullptr;

        return patternInstances[repeatSequence.get() ? slot % count : juce::jmin (slot, count - 1)].get();
    }

    BeatDuration StepClip::getSlotLength (const PatternInstance* instance)
    {
        if (instance == nullptr)
            return fallbackSlotLength;

        const auto p = getPattern (instance->patternIndex);
        const auto length = p.getNumNotes() * p.getNoteLength() / getSpeedRatio();

        // A missing pattern, or one without steps or of zero-length steps, would never
        // move the slots on.
        if (! std::isfinite (length) || length <= 0.0)
            return fallbackSlotLength;

        return BeatDuration::fromUnits (length);
    }

    juce::Array<BeatPosition> StepClip::getBeatTimesOfPatternStarts()
    {
        auto& tempo = edit.getTempoSequence();
        const auto pos = getPosition();
        auto b = tempo.toBeats (pos.getStartOfSource());
        const auto end = tempo.toBeats (pos.getEnd());

        juce::Array<BeatPosition> starts;

        for (int k = 0;; ++k)
        {
            starts.add (b);
            b += getSlotLength (getInstanceForSlot (k));

            if (b >= end)
                break;
        }

        return starts;
    }

    void StepClip::resizeClipForPatternInstances()
    {
        if (patternInstances.isEmpty())
            return;

        auto total = -getOffsetInBeats();

        for (auto* instance : patternInstances)
        {
            const auto p = getPattern (instance->patternIndex);
            total += BeatDuration::fromUnits (p.getNumNotes() * p.getNoteLength() / getSpeedRatio());
        }

        if (total > getLengthInBeats())
            setEnd (getTimeOfBeatFromStart (total), false);
    }

    //==============================================================================
    void StepClip::generateMidiSequence (juce::MidiMessageSequence& result, bool convertToSeconds)
    {
        auto& tempo = edit.getTempoSequence();
        const auto pos = getPosition();
        const auto rangeStart = tempo.toBeats (pos.getStart());
        const auto rangeEnd = tempo.toBeats (pos.getEnd());
        const auto starts = getBeatTimesOfPatternStarts();

        for (int i = 0; i < starts.size(); ++i)
            if (auto* instance = getInstanceForSlot (i))
                generateMidiSequenceForChannels (result, convertToSeconds, instance->getPattern(),
                                                 starts.getUnchecked (i), rangeStart, rangeEnd, tempo);

        result.sort();
        result.updateMatchedPairs();
    }

    void StepClip::generateMidiSequenceForChannels (juce::MidiMessageSequence& result, bool convertToSeconds,
                                                    const Pattern& pattern, BeatPosition patternStart,
                                                    BeatPosition rangeStart, BeatPosition rangeEnd,
                                                    TempoSequence& tempo)
    {
        CRASH_TRACER

        const double speedFactor = 1.0 / getSpeedRatio();
        const double stepLength = pattern.getNoteLength();
        const double stepDuration = stepLength * speedFactor;
        const int numSteps = pattern.getNumNotes();
        const int numChannels = juce::jmin (getChannels().size(), maxNumChannels);
        const double clipStartSeconds = getPosition().getStart().inUnits();

        struct Row
        {
            juce::BigInteger bits;
            juce::Array<int> velocities;
            juce::Array<double> gates;
            juce::Array<float> probabilities;
        };

        std::vector<Row> rows;
        rows.reserve ((size_t) numChannels);

        for (int c = 0; c < numChannels; ++c)
            rows.push_back ({ pattern.getChannel (c), pattern.getVelocities (c),
                              pattern.getGates (c), pattern.getProbabilities (c) });

        const double start = rangeStart.inUnits();
        const double end = rangeEnd.inUnits();
        double t = patternStart.inUnits();

        auto toOutputTime = [&] (double beat, const GrooveTemplate* groove, float strength)
        {
            if (convertToSeconds)
            {
                const auto seconds = TimePosition::fromUnits (tempo.toTime (BeatPosition::fromUnits (beat)).inUnits() - clipStartSeconds);
                return (groove != nullptr ? groove->applyToTime (seconds, strength, edit) : seconds).inUnits();
            }

            return groove != nullptr ? groove->applyToBeat (BeatPosition::fromUnits (beat), strength).inUnits() : beat;
        };

        for (int s = 0; s < numSteps; ++s)
        {
            if (t >= end)
                break;

            const double stepEnd = t + stepDuration;

            if (stepEnd > start)
            {
                for (int c = 0; c < numChannels; ++c)
                {
                    const auto& row = rows[(size_t) c];

                    if (! (s <= row.bits.getHighestBit() && row.bits[s]))
                        continue;

                    const float probability = s < row.probabilities.size() ? row.probabilities.getUnchecked (s) : 1.0f;
                    const float draw = juce::jmin (getSharedRandom().nextFloat(), 1.0f - 1.0f / 8388608.0f);

                    if (! (probability > draw))
                        continue;

                    const double gate = s < row.gates.size() ? row.gates.getUnchecked (s) : 1.0;
                    const double onPos = juce::jmax (t, start);
                    const double offPos = juce::jmin (t + stepLength * gate * speedFactor, end - minimumNoteLengthBeats);

                    if (! (offPos > onPos + minimumNoteLengthBeats))
                        continue;

                    auto& channel = *getChannels().getUnchecked (c);
                    const int stepVelocity = s < row.velocities.size() ? row.velocities.getUnchecked (s) : 127;
                    const float scaled = (float) stepVelocity / 127.0f * (float) channel.noteVelocity.get() / 127.0f * 127.0f;
                    const int onVelocity = juce::jlimit (0, 127, (int) std::nearbyint (scaled));
                    const int offVelocity = juce::jlimit (0, 127, channel.noteVelocity.get());
                    const int nibble = juce::jlimit (0, 15, channel.channel.get() - 1);
                    const int note = channel.noteNumber.get() & 0x7f;
                    const auto grooveName = channel.grooveTemplate.get();
                    const auto* groove = grooveName.isNotEmpty() ? edit.engine.getGrooveTemplateManager().getTemplateByName (grooveName)
                                                                   : nullptr;
                    const float strength = channel.grooveStrength.get();

                    result.addEvent (juce::MidiMessage (0x90 | nibble, note, onVelocity, toOutputTime (onPos, groove, strength)));
                    result.addEvent (juce::MidiMessage (0x80 | nibble, note, offVelocity, toOutputTime (offPos, groove, strength)));
                }
            }

            t = stepEnd;
        }
    }

    //==============================================================================
    void StepClip::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        Clip::valueTreePropertyChanged (tree, property);

        if (tree == state)
        {
            if (property == IDs::sequence || property == IDs::repeatSequence)
                updatePatternInstances();
        }
        else if (tree.hasType (IDs::PATTERN) || tree.getParent().hasType (IDs::PATTERN))
        {
            const auto patternTree = tree.hasType (IDs::PATTERN) ? tree : tree.getParent();
            const int index = state.getChildWithName (IDs::PATTERNS).indexOf (patternTree);

            for (auto* instance : patternInstances)
                if (instance->patternIndex == index)
                    instance->changed();
        }
        else if (tree.hasType (IDs::CHANNEL) && tree.getParent().hasType (IDs::CHANNELS))
        {
            for (auto* c : getChannels())
                if (c->state == tree)
                    c->changed();
        }

        changed();
    }

    void StepClip::valueTreeChildAdded (juce::ValueTree& parentTree, juce::ValueTree& child)
    {
        Clip::valueTreeChildAdded (parentTree, child);

        if (parentTree.hasType (IDs::PATTERN))
            changed();
    }

    void StepClip::valueTreeChildRemoved (juce::ValueTree& parentTree, juce::ValueTree& child, int index)
    {
        Clip::valueTreeChildRemoved (parentTree, child, index);

        if (parentTree.hasType (IDs::PATTERN))
            changed();
    }

    void StepClip::valueTreeChildOrderChanged (juce::ValueTree& parentTree, int oldIndex, int newIndex)
    {
        Clip::valueTreeChildOrderChanged (parentTree, oldIndex, newIndex);
        changed();
    }
}
