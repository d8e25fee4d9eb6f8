#include "engine/model/edit/EditSnapshot.h"
#include "engine/utilities/SharedInstance.h"

#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/identifiers/TransportIdentifiers.h"
#include "utilities/XmlParsing.h"

namespace quellmark::engine
{
    //==============================================================================
    /** The live snapshots of the process; exists while any snapshot does. */
    class EditSnapshotList
    {
    public:
        static std::shared_ptr<EditSnapshotList> getInstance()
        {
            return getSharedInstance<EditSnapshotList>();
        }

        juce::CriticalSection lock;
        juce::Array<EditSnapshot*> snapshots;
    };

    //==============================================================================
    EditSnapshot::Ptr EditSnapshot::getEditSnapshot (Engine& engine, ProjectItemID id)
    {
        if (id.isInvalid())
            return {};

        auto list = EditSnapshotList::getInstance();
        const juce::ScopedLock sl (list->lock);

        for (auto s : list->snapshots)
            if (s->itemID == id)
                return s;

        return new EditSnapshot (engine, id);
    }

    EditSnapshot::EditSnapshot (Engine& e, ProjectItemID id)
        : engine (e), itemID (id), listHolder (EditSnapshotList::getInstance())
    {
        {
            const juce::ScopedLock sl (listHolder->lock);
            listHolder->snapshots.addIfNotAlreadyThere (this);
        }

        clear();
        refreshFromProjectManager();
    }

    EditSnapshot::~EditSnapshot()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (listHolder->lock);
        listHolder->snapshots.removeFirstMatchingValue (this);
    }

    void EditSnapshot::addListener (Listener* l)       { listeners.add (l); }
    void EditSnapshot::removeListener (Listener* l)    { listeners.remove (l); }

    //==============================================================================
    void EditSnapshot::clear()
    {
        name = {};
        trackNames.clear();
        audioTracks.clear();
        trackIDs.clear();
        editClipSourceIDs.clear();
        clipSourceIDs.clear();
        numTracks = 0;
        numAudioTracks = 0;
        length = {};
        markIn = {};
        markOut = {};
        tempo = 0.0;
        marksActive = false;
        timeSigNumerator = 4;
        timeSigDenominator = 4;
        pitch = 60;
        markers.clear();
    }

    void EditSnapshot::refreshFromProjectManager()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        // LATER(ProjectItem): read the edit file of the snapshot's project item through
        // refreshFromEditFile(), looking the item up in the project manager.
    }

    void EditSnapshot::refreshFromEditFile (const juce::File& editFile, const juce::String& itemName, TimeDuration itemLength)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        clear();
        sourceFile = editFile;

        juce::ValueTree tree;

        if (auto xml = quellmark_utilities::parseXmlFile (editFile))
            tree = juce::ValueTree::fromXml (*xml);

        if (tree.hasType (IDs::EDIT))
        {
            name = itemName;
            setState (tree, itemLength);
            refreshCacheFromState();
        }
    }

    void EditSnapshot::setState (const juce::ValueTree& newState, TimeDuration editLength)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        // A tree that only we hold is no one else's copy, so it may be shared from now
        // on; one that others hold may be changed by them, so it is copied.
        if (state.isValid() && state.getReferenceCount() == 1)
            state = newState;
        else
            state = newState.createCopy();

        length = editLength;
    }

    void EditSnapshot::refreshCacheFromState()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto keptName = name;
        auto keptLength = length;
        clear();

        if (auto xml = state.createXml())
            refreshFromXml (*xml, keptName, keptLength);
    }

    void EditSnapshot::refreshAndNotify()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        refreshCacheFromState();
        // A listener removed by an earlier one while we go through them is skipped.
        const auto toCall = listeners.getListeners();

        for (auto* l : toCall)
            if (listeners.contains (l))
                l->editChanged (*this);
    }

    //==============================================================================
    void EditSnapshot::refreshFromXml (const juce::XmlElement& editXml, const juce::String& newName, TimeDuration newLength)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        clear();
        name = newName;
        length = newLength;

        const auto lastChange = editXml.getStringAttribute (IDs::lastSignificantChange);

        if (lastChange.isNotEmpty())
            lastSaveTime = lastChange.getHexValue64();
        else if (sourceFile.exists())
            lastSaveTime = sourceFile.getLastModificationTime().toMilliseconds();
        else
            lastSaveTime = 0;

        if (auto transport = editXml.getChildByName (IDs::TRANSPORT))
        {
            const auto p1 = TimePosition::fromUnits (transport->getDoubleAttribute (IDs::loopPoint1));
            const auto p2 = TimePosition::fromUnits (transport->getDoubleAttribute (IDs::loopPoint2));
            markIn = std::min (p1, p2);
            markOut = std::max (p1, p2);
            marksActive = markIn != markOut;
        }

        if (auto tempoSequence = editXml.getChildByName (IDs::TEMPOSEQUENCE))
        {
            if (auto firstTempo = tempoSequence->getChildByName (IDs::TEMPO))
                tempo = firstTempo->getDoubleAttribute (IDs::bpm);

            if (auto timeSig = tempoSequence->getChildByName (IDs::TIMESIG))
            {
                timeSigNumerator = timeSig->getIntAttribute (IDs::numerator);
                timeSigDenominator = timeSig->getIntAttribute (IDs::denominator);
            }
        }

        if (auto pitchSequence = editXml.getChildByName (IDs::PITCHSEQUENCE))
            if (auto firstPitch = pitchSequence->getChildByName (IDs::PITCH))
                pitch = firstPitch->getIntAttribute (IDs::pitch);

        trackNames.ensureStorageAllocated (editXml.getNumChildElements());

        int audioTrackCounter = 1;
        readTracks (editXml, audioTrackCounter);

        numAudioTracks = audioTracks.countNumberOfSetBits();
    }

    void EditSnapshot::readTracks (const juce::XmlElement& parent, int& audioTrackCounter)
    {
        static const juce::Identifier trackTypes[] = { IDs::TRACK, IDs::FOLDERTRACK, IDs::AUTOMATIONTRACK, IDs::MARKERTRACK,
                                                       IDs::TEMPOTRACK, IDs::CHORDTRACK, IDs::ARRANGERTRACK, IDs::MASTERTRACK };

        for (auto* track : parent.getChildIterator())
        {
            const juce::Identifier type (track->getTagName());

            if (std::find (std::begin (trackTypes), std::end (trackTypes), type) == std::end (trackTypes))
                continue;

            auto trackName = track->getStringAttribute (IDs::name);
            trackIDs.add (EditItemID::fromXML (*track, IDs::id.toString()));

            const int index = numTracks;
            mutedTracks.setBit (index, track->getBoolAttribute (IDs::mute));
            soloedTracks.setBit (index, track->getBoolAttribute (IDs::solo));
            soloIsolatedTracks.setBit (index, track->getBoolAttribute (IDs::soloIsolate));

            if ((type == IDs::TRACK || type == IDs::MARKERTRACK) && trackName.isEmpty())
                trackName = TRANS ("Track") + " " + juce::String (audioTrackCounter);

            if (type == IDs::TRACK)
            {
                audioTracks.setBit (index);

                for (auto* clip : track->getChildWithTagNameIterator (IDs::EDITCLIP.toString()))
                    editClipSourceIDs.add (ProjectItemID::fromString (clip->getStringAttribute (IDs::source)));

                for (auto* clip : track->getChildIterator())
                {
                    const auto source = clip->getStringAttribute (IDs::source);

                    if (source.isNotEmpty())
                        clipSourceIDs.add (ProjectItemID::fromString (source));
                }

                ++audioTrackCounter;
            }
            else if (type == IDs::MARKERTRACK)
            {
                readMarkers (*track);
            }

            trackNames.add (trackName);
            ++numTracks;

            readTracks (*track, audioTrackCounter);
        }
    }

    void EditSnapshot::readMarkers (const juce::XmlElement& markerTrack)
    {
        for (auto* marker : markerTrack.getChildIterator())
        {
            const auto start = TimePosition::fromUnits (marker->getDoubleAttribute (IDs::start));
            const auto markerLength = TimeDuration::fromUnits (marker->getDoubleAttribute (IDs::length));

            if (markerLength <= TimeDuration())
                continue;

            // A marker without a colour is transparent black.
            markers.add ({ marker->getStringAttribute (IDs::name, TRANS ("unnamed")),
                           juce::Colour ((juce::uint32) marker->getStringAttribute (IDs::colour).getHexValue32()),
                           TimeRange (start, markerLength) });
        }
    }

    //==============================================================================
    int EditSnapshot::getAudioTrackIndex (int n) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (n < 0)
            return -1;

        int audioTracksSeen = 0;

        for (int i = 0; i < trackNames.size(); ++i)
            if (audioTracks[i] && audioTracksSeen++ == n)
                return i;

        return -1;
    }

    juce::ReferenceCountedArray<EditSnapshot> EditSnapshot::getNestedEditObjects()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        juce::ReferenceCountedArray<EditSnapshot> result;

        std::function<void (EditSnapshot&)> visit = [&] (EditSnapshot& s)
        {
            if (result.contains (&s))
                return;

            result.add (&s);

            for (auto id : s.editClipSourceIDs)
                if (auto nested = getEditSnapshot (s.engine, id))
                    visit (*nested);
        };

        visit (*this);
        return result;
    }
}
