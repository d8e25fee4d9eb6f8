#include "engine/midi/MidiList.h"

#include "engine/midi/MidiClipTiming.h"
#include "engine/midi/SelectedMidiEvents.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/GrooveTemplate.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Builds the messages a MIDI clip plays for one of its lists.

namespace quellmark::engine
{
    namespace
    {
        using TimeBase = MidiList::TimeBase;

        constexpr double shortestNoteBeats = 0.00001;
        constexpr double mpePitchBendRange = 48.0;

        //==============================================================================
        struct SequenceBuilder
        {
            SequenceBuilder (const MidiList& l, const MidiClip& c, TimeBase tb)
                : list (l), clip (c), timing (c), timeBase (tb), groove (c.getActiveGrooveTemplate()),
                  channelIndex (juce::jlimit (0, 15, l.getMidiChannel().getChannelNumber() - 1))
            {
                if (timeBase == TimeBase::listBeats)
                {
                    windowStart = list.getFirstBeatPosition().inUnits() - 0.5;
                    windowEnd = list.getLastBeatPosition().inUnits() + 0.5;
                }
                else
                {
                    windowStart = (timing.clipStartBeat - timing.contentStartBeat).inUnits() - 0.5;
                    windowEnd = (timing.clipEndBeat - timing.contentStartBeat).inUnits() + 0.5;
                }
            }

            bool isInWindow (double beat) const     { return windowStart <= beat && beat < windowEnd; }

            // While only a selection is rendered, the notes outside it stay silent.
            bool shouldPlay (const MidiNote& n) const
            {
                if (clip.selectedEventsToRender == nullptr)
                    return true;

                auto* selection = dynamic_cast<SelectedMidiEvents*> (clip.selectedEventsToRender.get());
                return selection != nullptr && selection->isSelected (&n);
            }

            // The time stamp of a controller or sysex event whose list beat is given.
            double eventTime (BeatPosition listBeat, BeatPosition editBeat) const
            {
                switch (timeBase)
                {
                    case TimeBase::clipSeconds:  return juce::jmax (0.0, (timing.timeOf (editBeat) - timing.position.getStart()).inUnits());
                    case TimeBase::clipBeats:    return juce::jmax (0.0, (editBeat - timing.clipStartBeat).inUnits());
                    case TimeBase::listBeats:    break;
                }

                return listBeat.inUnits();
            }

            // Where a note starts and ends in the time base.
            std::pair<double, double> noteStartAndEnd (const MidiNote& n) const
            {
                switch (timeBase)
                {
                    case TimeBase::clipBeats:
                        return { n.getPlaybackBeat (0, clip, groove), n.getPlaybackBeat (1, clip, groove) };

                    case TimeBase::listBeats:
                        return { n.getStartBeat().inUnits(), n.getEndBeat().inUnits() };

                    case TimeBase::clipSeconds:
                        break;
                }

                const auto clipStart = timing.position.getStart();
                const auto end = juce::jmin (timing.position.getEnd(), n.getPlaybackEndTime (clip)) - TimeDuration::fromUnits (0.0001);
                return { (withGroove (n.getPlaybackStartTime (clip)) - clipStart).inUnits(), (withGroove (end) - clipStart).inUnits() };
            }

            TimePosition withGroove (TimePosition t) const
            {
                return groove != nullptr ? groove->applyToTime (t, clip.getGrooveStrength(), clip.edit) : t;
            }

            void add (juce::MidiMessage m, double time)
            {
                m.setTimeStamp (time);
                result.addEvent (m);
            }

            //==============================================================================
            void addControllerMessages (const MidiControllerEvent& e)
            {
                const auto time = eventTime (e.getBeatPosition(), e.getQuantisedEditBeat (clip));
                const auto value = e.getControllerValue();
                const auto n = value / 128;
                const auto c = channelIndex;

                switch (e.getType())
                {
                    case MidiControllerEvent::programChangeType:
                    {
                        if (clip.sendBankChange.get())
                        {
                            // The track's output device maps the bank index to the number
                            // it expects; a clip on no audio track sends the index itself.
                            auto* track = clip.getAudioTrack();
                            const auto bankID = track != nullptr ? track->getIdForBank (e.getMetadata())
                                                                 : e.getMetadata();
                            add (juce::MidiMessage (0xb0 + c, 0, (bankID >> 8) & 0x7f), time);
                            add (juce::MidiMessage (0xb0 + c, 32, bankID & 0x7f), time);
                        }

                        add (juce::MidiMessage (0xc0 + c, n & 0x7f), time);
                        break;
                    }

                    case MidiControllerEvent::aftertouchType:
                        add (juce::MidiMessage (0xa0 + c, e.getMetadata() & 0x7f, n & 0x7f), time);
                        break;

                    case MidiControllerEvent::pitchWheelType:
                        add (juce::MidiMessage (0xe0 + c, value & 0x7f, (value >> 7) & 0x7f), time);
                        break;

                    case MidiControllerEvent::channelPressureType:
                        add (juce::MidiMessage (0xd0 + c, n & 0x7f), time);
                        break;

                    default:
                        if (e.getType() >= 0 && e.getType() < 128)
                            add (juce::MidiMessage (0xb0 + c, e.getType(), n & 0x7f), time);

                        break;
                }
            }

            // Each controller type starts the clip at the value it last had before it:
            // the latest event of the type before the window is sent.
            void addChasedControllers()
            {
                const auto& events = list.getControllerEvents();
                std::vector<const MidiControllerEvent*> chased;
                std::vector<int> typesSeen;

                for (int i = events.size(); --i >= 0;)
                {
                    auto* e = events.getUnchecked (i);

                    if (e->getBeatPosition().inUnits() >= windowStart)
                        continue;

                    if (std::find (typesSeen.begin(), typesSeen.end(), e->getType()) != typesSeen.end())
                        continue;

                    typesSeen.push_back (e->getType());
                    chased.push_back (e);
                }

                for (auto it = chased.rbegin(); it != chased.rend(); ++it)
                    addControllerMessages (**it);
            }

            void addControllersInWindow()
            {
                for (auto* e : list.getControllerEvents())
                    if (isInWindow (e->getBeatPosition().inUnits()))
                        addControllerMessages (*e);
            }

            bool producesSound (const MidiNote& n) const
            {
                return ! n.isMute() && n.getLengthBeats().inUnits() > shortestNoteBeats && shouldPlay (n);
            }

            //==============================================================================
            void addPlainNotes()
            {
                const auto& notes = list.getNotes();
                const auto c = channelIndex;

                for (int i = 0; i < notes.size(); ++i)
                {
                    auto& note = *notes.getUnchecked (i);
                    const auto start = note.getStartBeat().inUnits();
                    const auto end = note.getEndBeat().inUnits();

                    if (! shouldPlay (note))
                        continue;

                    if (start >= windowEnd)
                        break;

                    if (end <= windowStart)
                        continue;

                    // A following note of the same number that starts while this one
                    // sounds takes over: this one gets no note-off. A silent follower
                    // (muted, too short, not rendered) would leave it hanging, so only
                    // one that sounds counts.
                    bool hasNoteOff = true;

                    for (int j = i + 1; j < notes.size(); ++j)
                    {
                        auto& next = *notes.getUnchecked (j);
                        const auto nextStart = next.getStartBeat().inUnits();

                        if (nextStart >= end || nextStart >= windowEnd)
                            break;

                        if (next.getNoteNumber() == note.getNoteNumber() && producesSound (next))
                        {
                            hasNoteOff = false;
                            break;
                        }
                    }

                    if (! producesSound (note))
                        continue;

                    const auto [s, t] = noteStartAndEnd (note);

                    if (hasNoteOff)
                    {
                        if (! (s < t) || t <= 0.0)
                            continue;

                        add (juce::MidiMessage (0x90 + c, note.getNoteNumber(), note.getVelocity()), juce::jmax (s, 0.0));
                        add (juce::MidiMessage (0x80 + c, note.getNoteNumber(), 0), t);
                    }
                    else if (s >= 0.0)
                    {
                        add (juce::MidiMessage (0x90 + c, note.getNoteNumber(), note.getVelocity()), s);
                    }
                }
            }

            //==============================================================================
            static juce::MidiMessage mpePitchBend (int channel, double semitones)
            {
                const auto x = juce::jlimit (-mpePitchBendRange, mpePitchBendRange, semitones);
                const auto n = (int) (x > 0.0 ? x * 8191.0 / mpePitchBendRange + 8192.0
                                              : (x + mpePitchBendRange) * 8192.0 / mpePitchBendRange);
                return juce::MidiMessage (0xe0 + channel - 1, n & 0x7f, (n >> 7) & 0x7f);
            }

            static int unitTo7Bit (double x)
            {
                return juce::jlimit (0, 127, juce::roundToInt (x * 127.0));
            }

            static juce::MidiMessage mpePressure (int channel, double x)
            {
                return juce::MidiMessage (0xd0 + channel - 1, unitTo7Bit (x));
            }

            static juce::MidiMessage mpeTimbre (int channel, double x)
            {
                return juce::MidiMessage (0xb0 + channel - 1, 74, unitTo7Bit (x));
            }

            // Spreads notes over the member channels of a lower MPE zone (channels
            // 2..16), reusing a channel for a repeated note and sharing the channel of
            // the nearest note when all are busy.
            struct NoteChannelAssigner
            {
                struct HeldNote
                {
                    const MidiNote* note;
                    double end;
                };

                struct Slot
                {
                    std::vector<HeldNote> notes;
                    int lastNoteNumber = -1;
                };

                static constexpr int firstMemberSlot = 1, endSlot = 16;

                Slot slots[16];
                int lastAssignedSlot = 15;

                // Returns the MIDI channel (2..16) of the note.
                int assign (const MidiNote& note, double start, double end)
                {
                    for (auto& slot : slots)
                        for (int i = (int) slot.notes.size(); --i >= 0;)
                            if (slot.notes[(size_t) i].end < start)
                                slot.notes.erase (slot.notes.begin() + i);

                    const int p = note.getNoteNumber();
                    int chosen = -1;
                    bool sameNote = false;

                    if (endSlot - firstMemberSlot == 1)
                    {
                        chosen = firstMemberSlot;
                    }
                    else
                    {
                        for (int i = firstMemberSlot; i < endSlot; ++i)
                        {
                            if (slots[i].notes.empty() && slots[i].lastNoteNumber == p)
                            {
                                chosen = i;
                                sameNote = true;
                                break;
                            }
                        }

                        if (chosen < 0)
                        {
                            auto i = lastAssignedSlot;

                            for (int n = firstMemberSlot; n < endSlot; ++n)
                            {
                                if (++i >= endSlot)
                                    i = firstMemberSlot;

                                if (slots[i].notes.empty())
                                {
                                    chosen = i;
                                    break;
                                }
                            }
                        }

                        if (chosen < 0)
                        {
                            int bestDistance = 127;

                            for (int i = firstMemberSlot; i < endSlot; ++i)
                            {
                                for (auto& held : slots[i].notes)
                                {
                                    const auto distance = std::abs (held.note->getNoteNumber() - p);

                                    if (distance > 0 && distance < bestDistance)
                                    {
                                        bestDistance = distance;
                                        chosen = i;
                                    }
                                }
                            }

                            if (chosen < 0)
                                chosen = firstMemberSlot;
                        }
                    }

                    if (! sameNote)
                        lastAssignedSlot = chosen;

                    slots[chosen].notes.push_back ({ &note, end });
                    slots[chosen].lastNoteNumber = p;
                    return chosen + 1;
                }
            };

            void addMPENotes()
            {
                NoteChannelAssigner assigner;

                for (auto* notePtr : list.getNotes())
                {
                    auto& note = *notePtr;

                    if (! shouldPlay (note))
                        continue;

                    const auto [s, t] = noteStartAndEnd (note);
                    const auto ch = assigner.assign (note, s, t);

                    if (note.isMute() || note.getLengthBeats().inUnits() <= shortestNoteBeats)
                        continue;

                    if (t < s || t <= 0.0)
                        continue;

                    auto sb = s, tb = t;

                    if (timeBase == TimeBase::clipSeconds)
                    {
                        sb = timing.beatOf (TimePosition::fromUnits (s)).inUnits();
                        tb = timing.beatOf (TimePosition::fromUnits (t)).inUnits();
                    }

                    add (mpePitchBend (ch, note.getBendSemitones()), s);
                    add (mpePressure (ch, note.getPressure()), s);
                    add (mpeTimbre (ch, note.getTimbre()), s);

                    const auto velocity = juce::roundToInt (juce::jmax (juce::jlimit (0.0, 1.0, note.getVelocity() / 127.0), 1.0 / 127.0) * 127.0);
                    add (juce::MidiMessage (0x90 + ch - 1, note.getNoteNumber(), velocity), s);

                    for (const auto& expression : note.state)
                    {
                        const auto m = sb + static_cast<double> (expression[IDs::b]);

                        if (m > tb)
                            continue;

                        const auto time = timeBase == TimeBase::clipSeconds ? timing.timeOf (BeatPosition::fromUnits (m)).inUnits() : m;
                        const double value = expression[IDs::v];

                        if (expression.hasType (IDs::PITCHBEND))      add (mpePitchBend (ch, value), time);
                        else if (expression.hasType (IDs::PRESSURE))  add (mpePressure (ch, value), time);
                        else if (expression.hasType (IDs::TIMBRE))    add (mpeTimbre (ch, value), time);
                    }

                    add (juce::MidiMessage (0x80 + ch - 1, note.getNoteNumber(), juce::jlimit (0, 127, note.getReleaseVelocity())), t);
                }
            }

            //==============================================================================
            void addSysexEvents()
            {
                for (auto* e : list.getSysexEvents())
                    if (isInWindow (e->getBeatPosition().inUnits()))
                        add (e->getMessage(), eventTime (e->getBeatPosition(), e->getQuantisedEditBeat (clip)));
            }

            const MidiList& list;
            const MidiClip& clip;
            const MidiClipTiming timing;
            const TimeBase timeBase;
            const GrooveTemplate* const groove;
            const int channelIndex;
            double windowStart = 0.0, windowEnd = 0.0;
            juce::MidiMessageSequence result;
        };
    }

    juce::MidiMessageSequence MidiList::createPlaybackSequence (const MidiList& list, const MidiClip& clip,
                                                                TimeBase timeBase, bool generateMPE)
    {
        SequenceBuilder builder (list, clip, timeBase);

        builder.addChasedControllers();
        builder.addControllersInWindow();

        if (generateMPE)
            builder.addMPENotes();
        else
            builder.addPlainNotes();

        builder.addSysexEvents();
        return std::move (builder.result);
    }
}
