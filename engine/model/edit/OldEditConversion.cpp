#include "engine/model/edit/OldEditConversion.h"

#include "engine/midi/MidiUtilities.h"
#include "engine/model/edit/EditItemID.h"
#include "engine/model/edit/EditItemIDRemapping.h"
#include "engine/model/tracks/TrackItem.h"
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/AutomationIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/identifiers/TransportIdentifiers.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quellmark::engine
{
    namespace
    {
        // Names that only older files use; the current ones are in IDs.
        namespace OldIDs
        {
            inline const juce::Identifier AUTOMATIONSOURCE ("AUTOMATIONSOURCE");
            inline const juce::Identifier CONTROL ("CONTROL");
            inline const juce::Identifier DEVICESEX ("DEVICESEX");
            inline const juce::Identifier FILTER ("FILTER");
            inline const juce::Identifier FILTERCONNECTION ("FILTERCONNECTION");
            inline const juce::Identifier FILTERINSTANCE ("FILTERINSTANCE");
            inline const juce::Identifier LFOS ("LFOS");
            inline const juce::Identifier MARKER ("MARKER");
            inline const juce::Identifier MASTERFILTERS ("MASTERFILTERS");
            inline const juce::Identifier MIDISEQUENCE ("MIDISEQUENCE");
            inline const juce::Identifier NA ("NA");
            inline const juce::Identifier PATTERN ("PATTERN");
            inline const juce::Identifier RACKFILTER ("RACKFILTER");
            inline const juce::Identifier RACKFILTERS ("RACKFILTERS");
            inline const juce::Identifier SYSEX ("SYSEX");
            inline const juce::Identifier TEMPO ("TEMPO");
            inline const juce::Identifier VIEWSTATE ("VIEWSTATE");
            inline const juce::Identifier VSTDATA ("VSTDATA");

            inline const juce::Identifier beat ("beat");
            inline const juce::Identifier converted ("converted");
            inline const juce::Identifier currentAutoParamFilter ("currentAutoParamFilter");
            inline const juce::Identifier filterAreaWidth ("filterAreaWidth");
            inline const juce::Identifier filterid ("filterid");
            inline const juce::Identifier filtersVisible ("filtersVisible");
            inline const juce::Identifier fps ("fps");
            inline const juce::Identifier frequency ("frequency");
            inline const juce::Identifier gain ("gain");
            inline const juce::Identifier groupId ("groupId");
            inline const juce::Identifier initialPitchbend ("initialPitchbend");
            inline const juce::Identifier initialPressure ("initialPressure");
            inline const juce::Identifier initialTimbre ("initialTimbre");
            inline const juce::Identifier intensity ("intensity");
            inline const juce::Identifier lfoSource ("lfoSource");
            inline const juce::Identifier linkId ("linkId");
            inline const juce::Identifier loopPlayback ("loopPlayback");
            inline const juce::Identifier markIn ("markIn");
            inline const juce::Identifier markOut ("markOut");
            inline const juce::Identifier markerId ("markerId");
            inline const juce::Identifier maxNumChannels ("maxNumChannels");
            inline const juce::Identifier mediaId ("mediaId");
            inline const juce::Identifier noteNumber ("noteNumber");
            inline const juce::Identifier noteOffVelocity ("noteOffVelocity");
            inline const juce::Identifier noteValue ("noteValue");
            inline const juce::Identifier number ("number");
            inline const juce::Identifier paramName ("paramName");
            inline const juce::Identifier parentId ("parentId");
            inline const juce::Identifier ramped ("ramped");
            inline const juce::Identifier renderFilter ("renderFilter");
            inline const juce::Identifier sync ("sync");
            inline const juce::Identifier time ("time");
            inline const juce::Identifier trackType ("trackType");
            inline const juce::Identifier val ("val");
            inline const juce::Identifier ver ("ver");
            inline const juce::Identifier videoFileId ("videoFileId");
        }

        //==============================================================================
        // Element types compare without regard to case, except the track and modifier
        // kinds, which compare exactly.
        bool isType (const juce::XmlElement& e, juce::StringRef type)
        {
            return ! e.isTextElement() && e.getTagName().equalsIgnoreCase (type);
        }

        template <size_t N>
        bool isExactlyOneOf (const juce::XmlElement& e, const juce::Identifier (&types)[N])
        {
            const auto& tag = e.getTagName();
            return std::any_of (std::begin (types), std::end (types),
                                [&tag] (const juce::Identifier& t) { return tag == t.toString(); });
        }

        bool isTrackKind (const juce::XmlElement& e)
        {
            static const juce::Identifier kinds[] = { IDs::TRACK, IDs::FOLDERTRACK, IDs::AUTOMATIONTRACK, IDs::MARKERTRACK,
                                                      IDs::TEMPOTRACK, IDs::CHORDTRACK, IDs::ARRANGERTRACK, IDs::MASTERTRACK };
            return isExactlyOneOf (e, kinds);
        }

        bool isModifierKind (const juce::XmlElement& e)
        {
            static const juce::Identifier kinds[] = { IDs::LFO, IDs::BREAKPOINTOSCILLATOR, IDs::STEP,
                                                      IDs::ENVELOPEFOLLOWER, IDs::RANDOM, IDs::MIDITRACKER };
            return isExactlyOneOf (e, kinds);
        }

        juce::Array<juce::XmlElement*> childElements (const juce::XmlElement& parent)
        {
            juce::Array<juce::XmlElement*> children;

            for (auto* c : parent.getChildIterator())
                if (! c->isTextElement())
                    children.add (c);

            return children;
        }

        juce::Array<juce::XmlElement*> childrenOfType (const juce::XmlElement& parent, juce::StringRef type)
        {
            juce::Array<juce::XmlElement*> children;

            for (auto* c : parent.getChildIterator())
                if (isType (*c, type))
                    children.add (c);

            return children;
        }

        juce::XmlElement* firstChild (const juce::XmlElement& parent, juce::StringRef type)
        {
            for (auto* c : parent.getChildIterator())
                if (isType (*c, type))
                    return c;

            return nullptr;
        }

        juce::XmlElement& firstOrNewChild (juce::XmlElement& parent, const juce::Identifier& type)
        {
            if (auto* c = firstChild (parent, type))
                return *c;

            return *parent.createNewChildElement (type);
        }

        juce::XmlElement& appendCopy (juce::XmlElement& parent, const juce::XmlElement& original)
        {
            auto copy = std::make_unique<juce::XmlElement> (original);
            auto& ref = *copy;
            parent.addChildElement (copy.release());
            return ref;
        }

        void moveAttribute (juce::XmlElement& from, const juce::Identifier& name,
                            juce::XmlElement& to, const juce::Identifier& newName)
        {
            if (! from.hasAttribute (name))
                return;

            const auto value = from.getStringAttribute (name);
            from.removeAttribute (name);
            to.setAttribute (newName, value);
        }

        void renameAttribute (juce::XmlElement& e, const juce::Identifier& from, const juce::Identifier& to)
        {
            moveAttribute (e, from, e, to);
        }

        void replaceInAttribute (juce::XmlElement& e, const juce::Identifier& name, juce::StringRef from, juce::StringRef to)
        {
            if (e.hasAttribute (name))
                e.setAttribute (name, e.getStringAttribute (name).replace (from, to));
        }

        /** Calls the function on every element below the given one, children first. */
        template <typename Function>
        void visitBelowChildrenFirst (juce::XmlElement& e, Function&& f)
        {
            for (auto* c : childElements (e))
            {
                visitBelowChildrenFirst (*c, f);
                f (*c);
            }
        }

        template <typename Function>
        void visitAllChildrenFirst (juce::XmlElement& root, Function&& f)
        {
            visitBelowChildrenFirst (root, f);
            f (root);
        }

        /** The tracks of the tree: track elements reached through track elements only,
            a track before the tracks it holds. */
        void collectTracks (juce::XmlElement& parent, juce::Array<juce::XmlElement*>& tracks)
        {
            for (auto* c : parent.getChildIterator())
            {
                if (isTrackKind (*c))
                {
                    tracks.add (c);
                    collectTracks (*c, tracks);
                }
            }
        }

        juce::Array<juce::XmlElement*> getAllTracks (juce::XmlElement& root)
        {
            juce::Array<juce::XmlElement*> tracks;

            // A stored track state may itself be the root.
            if (isTrackKind (root))
                tracks.add (&root);

            collectTracks (root, tracks);
            return tracks;
        }

        void collectElementsOfType (juce::XmlElement& e, juce::StringRef type, juce::Array<juce::XmlElement*>& found)
        {
            if (isType (e, type))
                found.add (&e);

            for (auto* c : childElements (e))
                collectElementsOfType (*c, type, found);
        }

        //==============================================================================
        void appendTimeSig (juce::XmlElement& sequence, const juce::XmlElement& source)
        {
            auto* sig = sequence.createNewChildElement (IDs::TIMESIG);

            for (auto* name : { &IDs::startBeat, &IDs::numerator, &IDs::denominator, &IDs::triplets })
                sig->setAttribute (*name, source.getIntAttribute (*name));
        }

        int curveForRamped (const juce::XmlElement& tempo)
        {
            return tempo.getIntAttribute (OldIDs::ramped) != 0 ? 0 : 1;
        }

        void convertTempoChanges (juce::XmlElement& root)
        {
            auto oldTempos = childrenOfType (root, OldIDs::TEMPO);

            if (! oldTempos.isEmpty())
            {
                auto& sequence = firstOrNewChild (root, IDs::TEMPOSEQUENCE);

                for (auto* old : oldTempos)
                {
                    auto* tempo = sequence.createNewChildElement (IDs::TEMPO);
                    tempo->setAttribute (IDs::startBeat, old->getIntAttribute (IDs::startBeat));
                    tempo->setAttribute (IDs::bpm, old->getDoubleAttribute (IDs::bpm));
                    tempo->setAttribute (IDs::curve, curveForRamped (*old));

                    appendTimeSig (sequence, *old);
                    root.removeChildElement (old, true);
                }

                return;
            }

            if (auto* sequence = firstChild (root, IDs::TEMPOSEQUENCE))
            {
                for (auto* tempo : childrenOfType (*sequence, IDs::TEMPO))
                {
                    if (! (tempo->hasAttribute (IDs::numerator) || tempo->hasAttribute (IDs::denominator)
                            || tempo->hasAttribute (IDs::triplets)))
                        continue;

                    appendTimeSig (*sequence, *tempo);

                    tempo->setAttribute (IDs::curve, curveForRamped (*tempo));

                    for (auto* name : { &IDs::numerator, &IDs::denominator, &IDs::triplets, &OldIDs::ramped })
                        tempo->removeAttribute (*name);
                }
            }
        }

        void convertViewStateMarkers (juce::XmlElement& root)
        {
            auto* viewState = firstChild (root, OldIDs::VIEWSTATE);

            if (viewState == nullptr)
                return;

            auto markers = childrenOfType (*viewState, OldIDs::MARKER);

            if (markers.isEmpty())
                return;

            auto* markerTrack = firstChild (root, IDs::MARKERTRACK);

            if (markerTrack == nullptr)
            {
                markerTrack = root.createNewChildElement (IDs::MARKERTRACK);
                markerTrack->setAttribute (IDs::name, TRANS ("Marker"));
            }

            for (auto* marker : markers)
            {
                auto* clip = markerTrack->createNewChildElement (IDs::CLIP);
                clip->setAttribute (IDs::name, "Marker");
                clip->setAttribute (IDs::markerID, marker->getIntAttribute (OldIDs::number));
                clip->setAttribute (IDs::type, "absoluteMarker");
                clip->setAttribute (IDs::start, marker->getDoubleAttribute (OldIDs::time));
                clip->setAttribute (IDs::length, 2.0);
            }
        }

        void convertVideoSettings (juce::XmlElement& root)
        {
            if (firstChild (root, IDs::VIDEO) != nullptr)
                return;

            if (auto* viewState = firstChild (root, OldIDs::VIEWSTATE))
            {
                auto* video = root.createNewChildElement (IDs::VIDEO);

                for (auto* name : { &IDs::videoFile, &IDs::videoOffset, &IDs::videoMuted, &IDs::videoSource })
                    moveAttribute (*viewState, *name, *video, *name);
            }
        }

        void convertTransportSettings (juce::XmlElement& root)
        {
            auto* viewState = firstChild (root, OldIDs::VIEWSTATE);

            if (viewState == nullptr)
                return;

            auto& transport = firstOrNewChild (root, IDs::TRANSPORT);

            moveAttribute (*viewState, OldIDs::markIn, transport, IDs::loopPoint1);
            moveAttribute (*viewState, OldIDs::markOut, transport, IDs::loopPoint2);
            moveAttribute (*viewState, OldIDs::loopPlayback, transport, IDs::looping);

            for (auto* name : { &IDs::automationRead, &IDs::recordPunchInOut, &IDs::endToEnd,
                                &IDs::midiTimecodeOffset, &IDs::midiTimecodeEnabled, &IDs::midiTimecodeIgnoringHours,
                                &IDs::midiTimecodeSourceDevice, &IDs::midiMachineControlSourceDevice,
                                &IDs::midiMachineControlDestDevice })
                moveAttribute (*viewState, *name, transport, *name);
        }

        void convertPitchChanges (juce::XmlElement& root)
        {
            if (auto* pitches = firstChild (root, IDs::PITCHSEQUENCE))
                for (auto* pitch : childrenOfType (*pitches, IDs::PITCH))
                    renameAttribute (*pitch, IDs::start, IDs::startBeat);
        }

        void mergeMarkerTracks (juce::XmlElement& root)
        {
            auto markerTracks = childrenOfType (root, IDs::MARKERTRACK);

            if (markerTracks.isEmpty())
                return;

            auto* first = markerTracks.getFirst();

            for (int i = 1; i < markerTracks.size(); ++i)
            {
                for (auto* clip : childrenOfType (*markerTracks[i], IDs::CLIP))
                    appendCopy (*first, *clip);

                root.removeChildElement (markerTracks[i], true);
            }

            first->removeAttribute (OldIDs::trackType);
        }

        //==============================================================================
        // MIDI

        /** Rescales old sequences in seconds by x beats per second (when there is a
            usable x), and turns old per-note expression into its current children. */
        void convertSequences (juce::XmlElement& e, std::optional<double> beatsPerSecond)
        {
            for (auto* sequence : childrenOfType (e, OldIDs::MIDISEQUENCE))
            {
                if (! beatsPerSecond.has_value())
                    break;

                if (sequence->hasAttribute (OldIDs::ver) && sequence->getIntAttribute (OldIDs::ver) > 0)
                    continue;

                const auto x = *beatsPerSecond;

                for (auto* event : childElements (*sequence))
                {
                    if (isType (*event, IDs::NOTE))
                    {
                        const auto start = event->getDoubleAttribute (IDs::t);
                        const auto length = x * event->getDoubleAttribute (IDs::l);
                        event->removeAttribute (IDs::t);
                        event->setAttribute (IDs::b, x * start);
                        event->setAttribute (IDs::l, length > 0.0 ? length : 0.0);
                    }
                    else if (isType (*event, OldIDs::CONTROL))
                    {
                        const auto time = event->getDoubleAttribute (OldIDs::time);
                        event->removeAttribute (OldIDs::time);
                        event->setAttribute (IDs::b, x * time);
                    }
                    else if (isType (*event, OldIDs::SYSEX))
                    {
                        event->setAttribute (OldIDs::time, x * event->getDoubleAttribute (OldIDs::time));
                    }
                }
            }

            for (auto* child : childElements (e))
                if (! isType (*child, OldIDs::MIDISEQUENCE))
                    convertSequences (*child, beatsPerSecond);

            for (auto* sequence : childrenOfType (e, OldIDs::MIDISEQUENCE))
            {
                for (auto* note : childrenOfType (*sequence, IDs::NOTE))
                {
                    auto* na = firstChild (*note, OldIDs::NA);
                    auto* expression = na != nullptr ? firstChild (*na, OldIDs::MIDISEQUENCE) : nullptr;

                    if (expression == nullptr || expression->getBoolAttribute (OldIDs::converted))
                        continue;

                    expression->setAttribute (OldIDs::converted, 1);

                    for (auto* controller : childrenOfType (*expression, OldIDs::CONTROL))
                    {
                        const auto beat = controller->getDoubleAttribute (IDs::b);
                        const auto value = controller->getIntAttribute (OldIDs::val);
                        const auto proportion = (float) value / 16383.0f;

                        switch (controller->getIntAttribute (IDs::type))
                        {
                            case 71:
                            {
                                auto* timbre = note->createNewChildElement (IDs::TIMBRE);
                                timbre->setAttribute (IDs::b, beat);
                                timbre->setAttribute (IDs::v, value / 16383.0);
                                break;
                            }

                            case 4101:
                            {
                                auto* bend = note->createNewChildElement (IDs::PITCHBEND);
                                bend->setAttribute (IDs::b, beat);
                                bend->setAttribute (IDs::v, (double) (-48.0f + 96.0f * juce::jlimit (0.0f, 1.0f, proportion)));
                                break;
                            }

                            case 4103:
                            {
                                auto* pressure = note->createNewChildElement (IDs::PRESSURE);
                                pressure->setAttribute (IDs::b, beat);
                                pressure->setAttribute (IDs::v, (double) proportion);
                                break;
                            }

                            default:
                                break;
                        }
                    }
                }
            }
        }

        void convertInitialNoteExpression (juce::XmlElement& e)
        {
            for (auto* child : childElements (e))
            {
                if (! isType (*child, IDs::CLIP))
                {
                    convertInitialNoteExpression (*child);
                    continue;
                }

                auto* sequence = firstChild (*child, OldIDs::MIDISEQUENCE);

                if (sequence == nullptr)
                    continue;

                for (auto* note : childrenOfType (*sequence, IDs::NOTE))
                {
                    if (childElements (*note).isEmpty() || note->hasAttribute (IDs::bend))
                        continue;

                    const std::pair<const juce::Identifier*, const juce::Identifier*> initialValues[] =
                    {
                        { &IDs::TIMBRE, &IDs::timb },
                        { &IDs::PRESSURE, &IDs::pres },
                        { &IDs::PITCHBEND, &IDs::bend }
                    };

                    for (auto& [childType, attribute] : initialValues)
                        if (auto* first = firstChild (*note, *childType))
                            note->setAttribute (*attribute, first->getDoubleAttribute (IDs::v));
                }
            }
        }

        /** An initial expression at its neutral value is dropped, any other one renamed. */
        void renameUnlessNeutral (juce::XmlElement& note, const juce::Identifier& from,
                                  const juce::Identifier& to, double neutral)
        {
            if (note.getDoubleAttribute (from) == neutral)
                note.removeAttribute (from);
            else
                renameAttribute (note, from, to);
        }

        void convertMidiElementType (juce::XmlElement& e)
        {
            if (isType (e, OldIDs::MIDISEQUENCE))
            {
                e.setTagName (IDs::SEQUENCE);
                e.removeAttribute (OldIDs::ver);
            }
            else if (isType (e, IDs::NOTE))
            {
                renameAttribute (e, OldIDs::noteOffVelocity, IDs::lift);
                renameUnlessNeutral (e, OldIDs::initialTimbre, IDs::timb, 0.5);
                renameUnlessNeutral (e, OldIDs::initialPressure, IDs::pres, 0.0);
                renameUnlessNeutral (e, OldIDs::initialPitchbend, IDs::bend, 0.0);
            }
        }

        //==============================================================================
        void convertPluginData (juce::XmlElement& e)
        {
            if (auto* vstData = firstChild (e, OldIDs::VSTDATA))
            {
                e.setAttribute (IDs::state, vstData->getAllSubText().trim());
                e.removeChildElement (vstData, true);
            }
            else if (e.getStringAttribute (IDs::type) == "auxsend" && e.hasAttribute (OldIDs::gain))
            {
                const auto gainDb = (float) e.getDoubleAttribute (OldIDs::gain);
                e.setAttribute (IDs::auxSendSliderPos, gainDb > -100.0f ? std::exp ((gainDb - 6.0) * 0.05) : 0.0);
                e.removeAttribute (OldIDs::gain);
            }
        }

        void convertStepClip (juce::XmlElement& clip)
        {
            auto channels = std::make_unique<juce::XmlElement> (IDs::CHANNELS);
            auto patterns = std::make_unique<juce::XmlElement> (IDs::PATTERNS);

            for (auto* pattern : childrenOfType (clip, OldIDs::PATTERN))
                appendCopy (*patterns, *pattern);

            for (auto* channel : childrenOfType (clip, IDs::CHANNEL))
                appendCopy (*channels, *channel);

            clip.deleteAllChildElements();

            for (auto* pattern : childElements (*patterns))
            {
                for (auto* channel : childrenOfType (*pattern, IDs::CHANNEL))
                {
                    channel->setAttribute (IDs::pattern, channel->getAllSubText().trim());
                    channel->deleteAllChildElements();
                }
            }

            for (auto* channel : childElements (*channels))
            {
                renameAttribute (*channel, OldIDs::noteNumber, IDs::note);
                renameAttribute (*channel, OldIDs::noteValue, IDs::velocity);
            }

            clip.addChildElement (channels.release());
            clip.addChildElement (patterns.release());
        }

        void convertPluginsAndStepClips (juce::XmlElement& root)
        {
            visitBelowChildrenFirst (root, [] (juce::XmlElement& e)
            {
                if (isType (e, IDs::PLUGIN))
                    convertPluginData (e);

                if (isType (e, IDs::CLIP)
                     && (firstChild (e, IDs::CHANNEL) != nullptr || firstChild (e, OldIDs::PATTERN) != nullptr))
                    convertStepClip (e);
            });
        }

        //==============================================================================
        void normaliseTrackTags (juce::XmlElement& root)
        {
            for (auto* track : getAllTracks (root))
            {
                if (! track->hasAttribute (IDs::tags))
                    continue;

                auto text = track->getStringAttribute (IDs::tags);

                if (text.contains (","))
                    text = juce::StringArray::fromTokens (text, ",", "\"").joinIntoString ("|");

                juce::StringArray tags;

                for (auto tag : juce::StringArray::fromTokens (text, "|", "\""))
                {
                    tag = tag.trimCharactersAtStart ("_").trimCharactersAtEnd ("_").trim();

                    if (tag.isNotEmpty())
                        tags.add (tag);
                }

                track->setAttribute (IDs::tags, tags.joinIntoString ("|"));
            }
        }

        void nestTracksByParentID (juce::XmlElement& root)
        {
            const auto tracks = getAllTracks (root);

            for (auto* track : tracks)
            {
                const auto parentID = EditItemID::fromXML (*track, OldIDs::parentId);
                track->removeAttribute (OldIDs::parentId);

                if (parentID.isInvalid())
                    continue;

                const auto found = std::find_if (tracks.begin(), tracks.end(),
                                                 [parentID] (juce::XmlElement* t)
                                                 { return EditItemID::fromXML (*t, OldIDs::mediaId) == parentID; });

                if (found == tracks.end())
                    continue;

                auto* newParent = *found;

                // A track can't be put inside itself or inside one of its own sub-tracks.
                if (newParent == track || track->findParentElementOf (newParent) != nullptr)
                    continue;

                if (auto* oldParent = root.findParentElementOf (track))
                {
                    oldParent->removeChildElement (track, false);
                    newParent->addChildElement (track);
                }
            }
        }

        void convertLFOsToModifiers (juce::XmlElement& root)
        {
            juce::Array<juce::XmlElement*> oldLFOLists, oldSources, plugins;

            for (auto* track : getAllTracks (root))
            {
                auto* lfos = firstChild (*track, OldIDs::LFOS);

                if (lfos == nullptr)
                    continue;

                auto& modifiers = firstOrNewChild (*track, IDs::MODIFIERS);

                for (auto* lfo : childrenOfType (*lfos, IDs::LFO))
                {
                    auto& modifier = appendCopy (modifiers, *lfo);
                    modifier.setAttribute (IDs::syncType, 1);
                    modifier.setAttribute (IDs::depth, lfo->getDoubleAttribute (OldIDs::intensity, 50.0) / 100.0);
                    modifier.setAttribute (IDs::phase, lfo->getDoubleAttribute (IDs::phase) / 360.0);

                    if (lfo->hasAttribute (OldIDs::sync) && lfo->getIntAttribute (OldIDs::sync) == 0)
                    {
                        modifier.setAttribute (IDs::rateType, 0);
                        modifier.setAttribute (IDs::rate, lfo->getDoubleAttribute (OldIDs::frequency, 1.0));
                    }
                    else
                    {
                        modifier.setAttribute (IDs::rateType, (double) (lfo->getIntAttribute (OldIDs::beat) + 1));
                        modifier.setAttribute (IDs::rate, 1.0);
                    }
                }

                oldLFOLists.add (lfos);
            }

            collectElementsOfType (root, IDs::PLUGIN.toString(), plugins);
            collectElementsOfType (root, OldIDs::FILTER.toString(), plugins);

            for (auto* plugin : plugins)
            {
                auto& assignments = firstOrNewChild (*plugin, IDs::MODIFIERASSIGNMENTS);

                for (auto* source : childrenOfType (*plugin, OldIDs::AUTOMATIONSOURCE))
                {
                    if (! source->hasAttribute (OldIDs::lfoSource))
                        continue;

                    auto* assignment = assignments.createNewChildElement (IDs::LFO);
                    assignment->setAttribute (IDs::source, source->getStringAttribute (OldIDs::lfoSource));
                    assignment->setAttribute (IDs::paramID, source->getStringAttribute (OldIDs::paramName));
                    assignment->setAttribute (IDs::value, 1.0);

                    oldSources.add (source);
                }
            }

            for (auto* old : oldLFOLists)
                if (auto* parent = root.findParentElementOf (old))
                    parent->removeChildElement (old, true);

            for (auto* old : oldSources)
                if (auto* parent = root.findParentElementOf (old))
                    parent->removeChildElement (old, true);
        }

        //==============================================================================
        void renameInputDevice (juce::XmlElement& e)
        {
            const auto name = e.getStringAttribute (IDs::name);
            const bool isMidi = name.endsWith (" M");

            if (! (isMidi || name.endsWith (" A")))
                return;

            e.setAttribute (IDs::sourceTrack, name.upToLastOccurrenceOf (" ", false, false));
            e.setAttribute (IDs::type, isMidi ? "MIDI" : "audio");
            e.removeAttribute (IDs::name);
        }

        void renameItemAttributes (juce::XmlElement& e)
        {
            renameAttribute (e, OldIDs::mediaId, IDs::id);
            renameAttribute (e, OldIDs::markerId, IDs::markerID);
            renameAttribute (e, OldIDs::groupId, IDs::groupID);
            renameAttribute (e, OldIDs::linkId, IDs::linkID);
            renameAttribute (e, OldIDs::currentAutoParamFilter, IDs::currentAutoParamPluginID);

            if (e.hasAttribute (OldIDs::maxNumChannels))
            {
                if (! e.hasAttribute (IDs::mpeMode) && e.getIntAttribute (OldIDs::maxNumChannels) != 0)
                    e.setAttribute (IDs::mpeMode, 1);

                e.removeAttribute (OldIDs::maxNumChannels);
            }

            replaceInAttribute (e, IDs::ghostTracks, "|", ",");
        }

        void renameOldAttributes (juce::XmlElement& e)
        {
            if (isType (e, IDs::TAKE) || isType (e, IDs::SOUND))
            {
                renameAttribute (e, OldIDs::mediaId, IDs::source);
            }
            else if (isModifierKind (e) || isTrackKind (e) || isType (e, IDs::CLIP) || isType (e, IDs::PRESETMETADATA)
                      || isType (e, IDs::MACROPARAMETERS) || isType (e, IDs::MACROPARAMETER))
            {
                renameItemAttributes (e);
            }
            else if (isType (e, IDs::CONTROLLERMAPPINGS))
            {
                renameAttribute (e, OldIDs::filterid, IDs::pluginID);
            }
            else if (isType (e, OldIDs::VIEWSTATE))
            {
                renameAttribute (e, OldIDs::videoFileId, IDs::videoSource);
                renameAttribute (e, OldIDs::filterAreaWidth, IDs::pluginAreaWidth);
                renameAttribute (e, OldIDs::filtersVisible, IDs::pluginsVisible);
                replaceInAttribute (e, IDs::hiddenClips, "|", ",");
                replaceInAttribute (e, IDs::lockedClips, "|", ",");
            }
            else if (isType (e, OldIDs::DEVICESEX))
            {
                e.setTagName (IDs::INPUTDEVICES);
            }
            else if (isType (e, IDs::INPUTDEVICE))
            {
                renameInputDevice (e);
            }
            else if (isType (e, IDs::RENDER))
            {
                renameAttribute (e, OldIDs::renderFilter, IDs::renderPlugins);
            }

            moveAttributeToFront (e, IDs::id);
        }

        void renameOldElementType (juce::XmlElement& e)
        {
            static const std::pair<const juce::Identifier*, const juce::Identifier*> renames[] =
            {
                { &OldIDs::FILTER,           &IDs::PLUGIN },
                { &OldIDs::FILTERINSTANCE,   &IDs::PLUGININSTANCE },
                { &OldIDs::FILTERCONNECTION, &IDs::CONNECTION },
                { &OldIDs::MASTERFILTERS,    &IDs::MASTERPLUGINS },
                { &OldIDs::RACKFILTER,       &IDs::RACK },
                { &OldIDs::RACKFILTERS,      &IDs::RACKS }
            };

            for (auto& [from, to] : renames)
            {
                if (isType (e, *from))
                {
                    e.setTagName (*to);
                    break;
                }
            }

            if (isType (e, IDs::CONNECTION))
            {
                for (auto* end : { &IDs::src, &IDs::dst })
                    if (e.getStringAttribute (*end) == "0/0")
                        e.setAttribute (*end, "0");
            }
            else if (isType (e, IDs::CLIP))
            {
                // A clip of a kind without its own element type keeps its old form.
                const auto clipType = TrackItem::clipStateTypeFor (TrackItem::typeFromName (e.getStringAttribute (IDs::type)));

                if (clipType.isValid())
                {
                    e.setTagName (clipType);
                    e.removeAttribute (IDs::type);
                }
            }

            convertMidiElementType (e);
        }

        void renameAttributesAndRenumberIDs (juce::XmlElement& root)
        {
            visitAllChildrenFirst (root, renameOldAttributes);

            juce::uint64 nextID = 1001;
            EditItemID::remapIDsInXml (root, CountingIDGenerator (nextID));

            visitAllChildrenFirst (root, renameOldElementType);
        }

        void convertTimecodeFormat (juce::XmlElement& root)
        {
            const auto framesPerSecond = root.getIntAttribute (OldIDs::fps);
            root.removeAttribute (OldIDs::fps);

            const auto format = root.getStringAttribute (IDs::timecodeFormat);
            juce::String newFormat;

            if (format == "0" || format.contains ("milli"))         newFormat = "seconds";
            else if (format == "1" || format.contains ("beat"))     newFormat = "beats";
            else if (format == "2")                                 newFormat = "fps24";
            else if (format == "3")                                 newFormat = "fps25";
            else if (format == "4")                                 newFormat = "fps30";
            else if (format == "frames" && (framesPerSecond == 24 || framesPerSecond == 25 || framesPerSecond == 30))
                newFormat = "fps" + juce::String (framesPerSecond);

            if (newFormat.isNotEmpty())
                root.setAttribute (IDs::timecodeFormat, newFormat);
        }

        void convertIDsTypesAndTimecode (juce::XmlElement& root)
        {
            if (! isType (root, IDs::EDIT))
            {
                renameAttributesAndRenumberIDs (root);
                return;
            }

            if (root.getStringAttribute (IDs::projectID).isEmpty())
            {
                renameAttribute (root, OldIDs::mediaId, IDs::projectID);
                moveAttributeToFront (root, IDs::projectID);
                moveAttributeToFront (root, IDs::appVersion);
                renameAttributesAndRenumberIDs (root);
            }

            convertTimecodeFormat (root);
        }
    }

    //==============================================================================
    void OldEditConversion::convert (juce::XmlElement& root)
    {
        convertTempoChanges (root);
        convertViewStateMarkers (root);
        convertVideoSettings (root);
        convertTransportSettings (root);
        convertPitchChanges (root);
        mergeMarkerTracks (root);
        convertMidiVersion (root);
        convertInitialNoteExpression (root);
        convertPluginsAndStepClips (root);
        normaliseTrackTags (root);
        nestTracksByParentID (root);
        convertLFOsToModifiers (root);
        convertIDsTypesAndTimecode (root);
    }

    void OldEditConversion::convertMidiVersion (juce::XmlElement& root)
    {
        auto* tempoSequence = firstChild (root, IDs::TEMPOSEQUENCE);

        if (tempoSequence == nullptr)
            return;

        const auto bpm = tempoSequence->getDoubleAttribute (IDs::bpm);

        for (auto* track : childrenOfType (root, IDs::TRACK))
        {
            for (auto* clip : childrenOfType (*track, IDs::CLIP))
            {
                // Without a tempo, or at a speed of 0, every time would collapse to 0 or
                // become infinite: such clips keep their times in seconds.
                const auto beatsPerSecond = bpm / 60.0 / clip->getDoubleAttribute (IDs::speed, 1.0);
                const bool usable = std::isfinite (beatsPerSecond) && beatsPerSecond > 0.0;

                convertSequences (*clip, usable ? std::optional<double> (beatsPerSecond) : std::nullopt);
            }
        }
    }

    juce::ValueTree OldEditConversion::convertState (const juce::ValueTree& state)
    {
        if (! state.isValid())
            return state;

        auto xml = state.createXml();

        if (xml == nullptr)
            return state;

        convert (*xml);
        return juce::ValueTree::fromXml (*xml);
    }
}
