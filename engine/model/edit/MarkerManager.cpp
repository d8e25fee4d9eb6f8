#include "engine/model/edit/MarkerManager.h"

#include "engine/model/clips/MarkerClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TempoSetting.h"
#include "engine/model/edit/TimeSigSetting.h"
#include "engine/model/edit/TimecodeDisplayFormat.h"
#include "engine/model/tracks/MarkerTrack.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/PropertyStorage.h"

namespace quellmark::engine
{
    namespace
    {
        // Markers this close count as lying at the same time.
        constexpr double markerTolerance = 0.001;
    }

    MarkerManager::MarkerManager (Edit& e)
        : edit (e),
          markerTrackState (e.state.getOrCreateChildWithName (IDs::MARKERTRACK, nullptr))
    {
        markerTrackState.addListener (this);
    }

    MarkerManager::~MarkerManager()
    {
        markerTrackState.removeListener (this);
    }

    juce::ReferenceCountedArray<MarkerClip> MarkerManager::getMarkers() const
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD
        juce::ReferenceCountedArray<MarkerClip> markers;

        if (auto* track = edit.getMarkerTrack())
            for (auto* clip : track->getClips())
                if (auto* marker = dynamic_cast<MarkerClip*> (clip))
                    markers.add (marker);

        struct ByStart
        {
            static int compareElements (MarkerClip* a, MarkerClip* b)
            {
                const auto x = a->getPosition().getStart(), y = b->getPosition().getStart();
                return x < y ? -1 : (y < x ? 1 : 0);
            }
        };

        ByStart comparator;
        markers.sort (comparator);
        return markers;
    }

    MarkerClip* MarkerManager::getMarkerByID (int number) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        for (auto* m : getMarkers())
            if (m->getMarkerID() == number)
                return m;

        return nullptr;
    }

    MarkerClip* MarkerManager::getNextMarker (TimePosition t) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        // The markers are sorted by start: the first one far enough after t is the earliest.
        for (auto* m : getMarkers())
            if (m->getPosition().getStart().inUnits() > t.inUnits() + markerTolerance)
                return m;

        return nullptr;
    }

    MarkerClip* MarkerManager::getPreviousMarker (TimePosition t) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto markers = getMarkers();

        for (int i = markers.size(); --i >= 0;)
            if (markers.getUnchecked (i)->getPosition().getStart().inUnits() < t.inUnits() - markerTolerance)
                return markers.getUnchecked (i);

        return nullptr;
    }

    int MarkerManager::nextUniqueMarkerID (int start) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto markers = getMarkers();
        juce::SortedSet<int> used;

        for (auto* m : markers)
            used.add (m->getMarkerID());

        int number = start;

        while (used.contains (number))
            ++number;

        return number;
    }

    void MarkerManager::resolveDuplicateIDs (MarkerClip& marker, bool changeOthers)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        for (auto* other : getMarkers())
        {
            if (other == &marker || other->getMarkerID() != marker.getMarkerID())
                continue;

            if (changeOthers)
                other->setMarkerID (nextUniqueMarkerID (other->getMarkerID()));
            else
                marker.setMarkerID (nextUniqueMarkerID (marker.getMarkerID()));
        }
    }

    MarkerClip* MarkerManager::createMarker (int number, TimePosition t, TimeDuration length,
                                             int syncType, SelectionManager* selectionManager)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (length == TimeDuration())
        {
            auto& tempo = edit.getTempoSequence();
            double bpm = 120.0;
            int numerator = 4, denominator = 4;

            if (auto* tempoPoint = tempo.getTempoAt (t))
            {
                bpm = tempoPoint->bpm.get();

                if (auto* timeSig = tempoPoint->getMatchingTimeSig())
                {
                    numerator = timeSig->numerator.get();
                    denominator = timeSig->denominator.get();
                }
            }

            // A corrupt time signature or tempo must not give an endless marker.
            numerator = std::max (1, numerator);
            denominator = std::max (1, denominator);
            bpm = bpm > 0.0 ? bpm : 120.0;

            length = TimeDuration::fromUnits (numerator * 240.0 / (denominator * bpm));
        }

        auto* track = edit.getMarkerTrack();

        if (track == nullptr)
            return nullptr;

        auto* clip = track->insertNewClip (TrackItem::Type::marker, TRANS ("New Marker"),
                                           { TimeRange (t, t + length), {} }, selectionManager);

        auto* marker = dynamic_cast<MarkerClip*> (clip);

        if (marker == nullptr)
            return nullptr;

        marker->setSyncType ((Clip::SyncType) syncType);
        marker->setStart (t, true, true);

        if (length > TimeDuration())
            marker->setLength (length);

        if (number >= 0)
            marker->setMarkerID (number);

        return marker;
    }

    int MarkerManager::newMarkerSyncType() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const int v = edit.engine.getPropertyStorage().getSetting (SettingID::newMarker, 0);

        if (v == 1)
            return 1;

        if (v == 2)
        {
            const auto word = edit.state.getProperty (IDs::timecodeFormat, "beats").toString();
            return getTimecodeTypeFromWord (word) != TimecodeType::barsBeats ? 1 : 0;
        }

        return 0;
    }

    //==============================================================================
    void MarkerManager::treeChanged (const juce::ValueTree& v)
    {
        // Only the track and its clips' own properties count, not deeper trees.
        if (v == markerTrackState || v.getParent() == markerTrackState)
            sendChangeMessage();
    }

    void MarkerManager::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier&)   { treeChanged (v); }
    void MarkerManager::valueTreeChildAdded (juce::ValueTree& parentTree, juce::ValueTree&)       { treeChanged (parentTree); }
    void MarkerManager::valueTreeChildRemoved (juce::ValueTree& parentTree, juce::ValueTree&, int) { treeChanged (parentTree); }
    void MarkerManager::valueTreeParentChanged (juce::ValueTree& v)                               { treeChanged (v); }
}
