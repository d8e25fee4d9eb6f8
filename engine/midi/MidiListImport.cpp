// MidiList's standard-MIDI-file import, kept apart from the list's own model code.

#include "engine/midi/MidiList.h"

#include "engine/midi/MPEtoNoteExpression.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"

#include <algorithm>
#include <vector>

namespace quellmark::engine
{
    namespace
    {
        /** Ticks per quarter note of a file's time format: the ticks themselves, or
            for SMPTE timing frames per second times ticks per frame. */
        int getTicksPerBeat (short timeFormat)
        {
            if (timeFormat > 0)
                return timeFormat & 0x7fff;

            return ((timeFormat >> 8) & 0x7f) * (timeFormat & 0xff);
        }

        juce::Result readMidiFile (const juce::File& file, juce::MidiFile& midiFile, int& ticksPerBeat)
        {
            juce::FileInputStream in (file);

            if (! in.openedOk())
                return juce::Result::fail (TRANS("Couldn't open the file \"XFNX\"").replace ("XFNX", file.getFullPathName()));

            // Note-offs are not invented: a note without one is imported as a note of length 0.
            if (! midiFile.readFrom (in, false))
                return juce::Result::fail (TRANS("The file \"XFNX\" is not a valid MIDI file, or it is damaged")
                                             .replace ("XFNX", file.getFileName()));

            ticksPerBeat = getTicksPerBeat (midiFile.getTimeFormat());

            if (ticksPerBeat <= 0)
                return juce::Result::fail (TRANS("The file \"XFNX\" has an invalid time format (0 ticks per beat)")
                                             .replace ("XFNX", file.getFileName()));

            return juce::Result::ok();
        }

        juce::MidiMessageSequence withTimesInBeats (const juce::MidiMessageSequence& track, int ticksPerBeat)
        {
            juce::MidiMessageSequence result (track);

            for (auto* e : result)
                e->message.setTimeStamp (e->message.getTimeStamp() / ticksPerBeat);

            return result;
        }

        /** A file's time signature stores the denominator as a power of two. Signatures
            that no bar could have (no beats, or a denominator beyond 1/64) are damaged:
            they leave the signature in force unchanged. */
        void readTimeSignature (const juce::MidiMessage& m, int& numerator, int& denominator)
        {
            constexpr int maxDenominatorExponent = 6;

            if (m.getMetaEventLength() < 2)
                return;

            const auto* d = m.getMetaEventData();

            if (d[0] == 0 || d[1] > maxDenominatorExponent)
                return;

            numerator = d[0];
            denominator = 1 << d[1];
        }

        void readTempoChanges (const juce::MidiFile& midiFile, int ticksPerBeat,
                               juce::Array<double>& beats, juce::Array<double>& bpms,
                               juce::Array<int>& numerators, juce::Array<int>& denominators)
        {
            juce::MidiMessageSequence tempoEvents;

            for (int i = 0; i < midiFile.getNumTracks(); ++i)
                for (auto* e : *midiFile.getTrack (i))
                    if (e->message.isTempoMetaEvent() || e->message.isTimeSignatureMetaEvent())
                        tempoEvents.addEvent (e->message);

            tempoEvents.sort();

            double secondsPerQuarterNote = 0.5;
            int numerator = 4, denominator = 4;

            for (int i = 0; i < tempoEvents.getNumEvents();)
            {
                const auto time = tempoEvents.getEventTime (i);

                for (; i < tempoEvents.getNumEvents() && tempoEvents.getEventTime (i) == time; ++i)
                {
                    auto& m = tempoEvents.getEventPointer (i)->message;

                    if (m.isTempoMetaEvent())
                        secondsPerQuarterNote = m.getTempoSecondsPerQuarterNote();
                    else
                        readTimeSignature (m, numerator, denominator);
                }

                beats.add (time / ticksPerBeat);
                bpms.add (240.0 / (denominator * secondsPerQuarterNote));
                numerators.add (numerator);
                denominators.add (denominator);
            }
        }

        /** The sorted sequence with each note-on paired with its note-off: the first
            later note-off of the same note and channel, or, when the note starts again
            before one comes, a note-off added where it starts again. This is what
            juce::MidiMessageSequence::updateMatchedPairs does, in one pass instead of a
            search ahead from every note-on, which grows quadratically on long files. */
        juce::MidiMessageSequence withMatchedPairs (const juce::MidiMessageSequence& sorted)
        {
            juce::MidiMessageSequence result;
            std::vector<juce::MidiMessageSequence::MidiEventHolder*> sounding (16 * 128, nullptr);

            for (auto* e : sorted)
            {
                const auto& m = e->message;

                if (! (m.isNoteOn() || m.isNoteOff()))
                {
                    result.addEvent (m);
                    continue;
                }

                auto& noteOn = sounding[(size_t) ((m.getChannel() - 1) * 128 + m.getNoteNumber())];

                if (m.isNoteOff())
                {
                    auto* noteOff = result.addEvent (m);

                    if (noteOn != nullptr)
                        noteOn->noteOffObject = noteOff;

                    noteOn = nullptr;
                    continue;
                }

                if (noteOn != nullptr)
                    noteOn->noteOffObject = result.addEvent (juce::MidiMessage::noteOff (m.getChannel(), m.getNoteNumber())
                                                                 .withTimeStamp (m.getTimeStamp()));

                noteOn = result.addEvent (m);
            }

            return result;
        }

        /** One time-ordered sequence of messages collected in order; messages at one time
            keep the order in which they came. */
        juce::MidiMessageSequence toSortedSequence (std::vector<juce::MidiMessage>& messages)
        {
            std::stable_sort (messages.begin(), messages.end(), [] (const juce::MidiMessage& a, const juce::MidiMessage& b)
                              { return a.getTimeStamp() < b.getTimeStamp(); });

            juce::MidiMessageSequence result;

            for (auto& m : messages)
                result.addEvent (std::move (m));     // appended: each lands at the end

            return result;
        }

        bool isChannelMessage (const juce::MidiMessage& m)
        {
            return m.getRawDataSize() > 0 && m.getRawData()[0] < 0xf0;
        }

        juce::String getSourceFileName (const juce::File& file)
        {
            auto path = file.getFullPathName();
            return path.containsChar ('\\') ? path.fromLastOccurrenceOf ("\\", false, false) : path;
        }
    }

    //==============================================================================
    juce::Result MidiList::readTracksFromFile (const juce::File& file,
                                               juce::OwnedArray<MidiList>& lists,
                                               juce::Array<double>& tempoChangeBeats,
                                               juce::Array<double>& bpms,
                                               juce::Array<int>& numerators,
                                               juce::Array<int>& denominators,
                                               double& lengthInBeats,
                                               bool importAsNoteExpression)
    {
        lengthInBeats = 0.0;

        juce::MidiFile midiFile;
        int ticksPerBeat = 0;
        auto result = readMidiFile (file, midiFile, ticksPerBeat);

        if (result.failed())
            return result;

        tempoChangeBeats.clearQuick();
        bpms.clearQuick();
        numerators.clearQuick();
        denominators.clearQuick();
        readTempoChanges (midiFile, ticksPerBeat, tempoChangeBeats, bpms, numerators, denominators);

        juce::Array<juce::MidiMessageSequence> tracks;

        for (int i = 0; i < midiFile.getNumTracks(); ++i)
            tracks.add (withTimesInBeats (*midiFile.getTrack (i), ticksPerBeat));

        auto keepIfNotEmpty = [&lists] (std::unique_ptr<MidiList> list)
        {
            if (list->state.getNumChildren() > 0)
                lists.add (list.release());
        };

        if (! importAsNoteExpression)
        {
            for (auto& track : tracks)
            {
                for (int channel = 0; channel <= 16; ++channel)
                {
                    juce::MidiMessageSequence sequence;

                    if (channel == 0)
                        track.extractSysExMessages (sequence);
                    else
                        track.extractMidiChannelMessages (channel, sequence, true);

                    if (sequence.getNumEvents() == 0)
                        continue;

                    sequence.sort();
                    const auto paired = withMatchedPairs (sequence);
                    lengthInBeats = juce::jmax (lengthInBeats, paired.getEndTime());

                    auto list = std::make_unique<MidiList>();
                    list->setMidiChannel (MidiChannel (juce::jmax (1, channel)));
                    list->sourceFileName = getSourceFileName (file);
                    list->importFromSequence (paired, nullptr, {}, nullptr);
                    keepIfNotEmpty (std::move (list));
                }
            }
        }
        else
        {
            // Every track's messages in one sequence: its sysex, then each channel's
            // messages with the track's meta events.
            std::vector<juce::MidiMessage> messages;

            for (auto& track : tracks)
            {
                for (auto* e : track)
                    if (e->message.isSysEx())
                        messages.push_back (e->message);

                for (int channel = 1; channel <= 16; ++channel)
                    for (auto* e : track)
                        if (e->message.isForChannel (channel) || e->message.isMetaEvent())
                            messages.push_back (e->message);
            }

            const auto sequence = withMatchedPairs (toSortedSequence (messages));

            if (sequence.getNumEvents() > 0)
                lengthInBeats = juce::jmax (lengthInBeats, sequence.getEndTime());

            auto list = std::make_unique<MidiList>();
            list->importMpeSequence (sequence, nullptr, {}, nullptr);
            keepIfNotEmpty (std::move (list));
        }

        return juce::Result::ok();
    }

    bool MidiList::fileHasTempoEvents (const juce::File& file)
    {
        juce::MidiFile midiFile;
        int ticksPerBeat = 0;

        if (readMidiFile (file, midiFile, ticksPerBeat).failed())
            return false;

        for (int i = 0; i < midiFile.getNumTracks(); ++i)
            for (auto* e : *midiFile.getTrack (i))
                if (e->message.isTempoMetaEvent() || e->message.isTimeSignatureMetaEvent())
                    return true;

        return false;
    }

    bool MidiList::isLikelyMpeFile (const juce::File& file)
    {
        juce::MidiFile midiFile;
        int ticksPerBeat = 0;

        if (readMidiFile (file, midiFile, ticksPerBeat).failed())
            return false;

        juce::BigInteger noteChannels, expressionChannels;

        for (int t = midiFile.getNumTracks(); --t >= 0;)
        {
            auto& track = *midiFile.getTrack (t);

            for (int i = track.getNumEvents(); --i >= 0;)
            {
                auto& m = track.getEventPointer (i)->message;

                if (! isChannelMessage (m))
                    continue;

                const auto channel = m.getChannel();

                if (m.isNoteOn())
                    noteChannels.setBit (channel);
                else if (m.isController() || m.isPitchWheel() || m.isChannelPressure())
                    expressionChannels.setBit (channel);

                if (noteChannels.countNumberOfSetBits() > 1 && expressionChannels.countNumberOfSetBits() > 1)
                    return true;
            }
        }

        return false;
    }

    //==============================================================================
    namespace
    {
        /** Turns a sequence's time stamps into beats of the list: seconds on the edit's
            timeline from the list's start, or beats already when there is no edit. */
        struct ListBeatConverter
        {
            ListBeatConverter (TempoSequence* ts, BeatPosition listStartBeat)
                : tempoSequence (ts), startBeat (listStartBeat)
            {
            }

            BeatPosition operator() (double timeStamp) const
            {
                if (tempoSequence == nullptr)
                    return BeatPosition::fromUnits (timeStamp);

                return BeatPosition() + (tempoSequence->toBeats (TimePosition::fromUnits (timeStamp)) - startBeat);
            }

            TempoSequence* tempoSequence;
            BeatPosition startBeat;
        };

        /** Sysex messages and track names, which count whatever the channel. */
        bool importSysexOrName (MidiList& list, juce::String& importName, const juce::MidiMessage& m,
                                BeatPosition beat, juce::UndoManager* um)
        {
            if (m.isSysEx())
            {
                importName = TRANS("SysEx");
                list.addSysexEvent (m, beat, um);
                return true;
            }

            if (m.isTrackNameEvent())
            {
                importName = m.getTextFromTextMetaEvent();
                return true;
            }

            return false;
        }

        /** Key pressure, controllers and program changes, as controller events. */
        void importControllerEvent (MidiList& list, juce::String& importName, const juce::MidiMessage& m,
                                    BeatPosition beat, juce::UndoManager* um)
        {
            if (m.isAftertouch())
            {
                list.addControllerEvent (beat, MidiControllerEvent::aftertouchType,
                                         m.getAfterTouchValue() << 7, m.getNoteNumber(), um);
            }
            else if (m.isController())
            {
                list.addControllerEvent (beat, m.getControllerNumber(), m.getControllerValue() << 7, um);
            }
            else if (m.isProgramChange())
            {
                if (importName.isEmpty())
                    importName = TRANS(juce::MidiMessage::getGMInstrumentName (m.getProgramChangeNumber()));

                list.addControllerEvent (beat, MidiControllerEvent::programChangeType, m.getProgramChangeNumber() << 7, um);
            }
        }
    }

    void MidiList::importFromSequence (const juce::MidiMessageSequence& sequence, Edit* edit,
                                       TimePosition editTimeOfListStart, juce::UndoManager* um)
    {
        auto* tempoSequence = edit != nullptr ? &edit->getTempoSequence() : nullptr;
        const ListBeatConverter beatOf (tempoSequence, tempoSequence != nullptr ? tempoSequence->toBeats (editTimeOfListStart)
                                                                                : BeatPosition());
        const auto channel = getMidiChannel().getChannelNumber();
        const auto colour = edit != nullptr ? edit->engine.getEngineBehaviour().getNewNoteColour() : 0;

        for (auto* e : sequence)
        {
            const auto& m = e->message;
            const auto beat = beatOf (m.getTimeStamp());

            if (importSysexOrName (*this, importName, m, beat, um))
                continue;

            if (! isChannelMessage (m) || m.getChannel() != channel)
                continue;

            if (channel == 10)
                importName = TRANS("Drums");

            if (m.isNoteOn())
            {
                const auto end = e->noteOffObject != nullptr ? beatOf (e->noteOffObject->message.getTimeStamp())
                                                             : BeatPosition();
                addNote (m.getNoteNumber(), beat, end - beat, m.getVelocity(), colour, um);
            }
            else if (m.isPitchWheel())
            {
                addControllerEvent (beat, MidiControllerEvent::pitchWheelType, m.getPitchWheelValue(), um);
            }
            else if (m.isChannelPressure())
            {
                addControllerEvent (beat, MidiControllerEvent::channelPressureType, m.getChannelPressureValue() << 7, um);
            }
            else
            {
                importControllerEvent (*this, importName, m, beat, um);
            }
        }

        if (importName.isEmpty())
            importName = TRANS("channel") + " " + juce::String (channel);
    }

    void MidiList::importMpeSequence (const juce::MidiMessageSequence& sequence, Edit* edit,
                                      TimePosition editTimeOfListStart, juce::UndoManager* um)
    {
        auto* tempoSequence = edit != nullptr ? &edit->getTempoSequence() : nullptr;
        MPEtoNoteExpression converter (*this, tempoSequence, editTimeOfListStart, um);
        const ListBeatConverter beatOf (tempoSequence, converter.getStartBeat());
        const auto channel = getMidiChannel().getChannelNumber();

        for (auto* e : sequence)
        {
            const auto& m = e->message;
            const auto beat = beatOf (m.getTimeStamp());

            if (importSysexOrName (*this, importName, m, beat, um))
                continue;

            if (channel == 10)
                importName = TRANS("Drums");

            if (m.isNoteOnOrOff() || m.isPitchWheel() || m.isChannelPressure()
                 || (m.isController() && m.getControllerNumber() == 74))
            {
                converter.processMessage (m, beat);
            }
            else
            {
                importControllerEvent (*this, importName, m, beat, um);
            }
        }

        if (importName.isEmpty())
            importName = TRANS("channel") + " " + juce::String (channel);
    }
}
