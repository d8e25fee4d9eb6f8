#include "engine/model/edit/Edit.h"

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ContainerClip.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimecodeDisplayFormat.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/model/tracks/TempoTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/PropertyStorage.h"

// The edit's length, its times of interest, inserting space, and how it counts time.

namespace quellmark::engine
{
    Clip* Edit::findClipForID (EditItemID id) const
    {
        Clip* result = nullptr;

        visitAllTracksRecursive ([&] (Track& t)
                                 {
                                     if ((result = t.findClipForID (id)) != nullptr)
                                         return false;

                                     for (auto container : getContainerClips (t))
                                     {
                                         for (auto clip : getClipsInside (*container))
                                         {
                                             if (clip->itemID == id)
                                             {
                                                 result = clip;
                                                 return false;
                                             }
                                         }
                                     }

                                     return true;
                                 });

        return result;
    }

    TimeDuration Edit::getLength() const
    {
        if (cachedLength.has_value())
            return *cachedLength;

        auto length = TimeDuration();

        for (auto track : getClipTracks (*this))
            for (auto clip : track->getClips())
                length = std::max (length, clip->getPosition().getEnd().toDuration());

        cachedLength = length;
        return length;
    }

    void Edit::insertSpace (TimeRange range)
    {
        const auto start = range.getStart();
        const auto length = range.getLength();

        // The tempo points move before the clips when the edit counts in time, after
        // them when it counts in beats.
        const bool countsInBeats = getTimecodeTypeFromWord (timecodeFormat.get()) == TimecodeType::barsBeats;
        auto* tempoTrack = getTempoTrack();

        if (! countsInBeats && tempoTrack != nullptr)
            tempoTrack->insertSpaceIntoTrack (start, length);

        for (auto track : getClipTracks (*this))
        {
            split (*track, start);
            track->insertSpaceIntoTrack (start, length);
        }

        if (countsInBeats && tempoTrack != nullptr)
            tempoTrack->insertSpaceIntoTrack (start, length);
    }

    void Edit::insertSpaceOfBeats (BeatRange beats)
    {
        auto& sequence = getTempoSequence();
        const auto start = sequence.toTime (beats.getStart());

        double bpm = 120.0;
        int denominator = 4;
        const auto& map = sequence.getTempoSections();

        if (const auto index = map.indexOfSectionAt (start - TimeDuration::fromUnits (0.0001)); index >= 0)
        {
            bpm = map[(size_t) index].bpm;
            denominator = map[(size_t) index].denominator;
        }

        const auto length = TimeDuration::fromUnits (beats.getLength().inUnits() * 240.0 / (denominator * bpm));
        insertSpace ({ start, start + length });
    }

    // Close boundaries count as the time itself, so that stepping never sticks.
    static constexpr double timeOfInterestTolerance = 0.0001;

    TimePosition Edit::getNextTimeOfInterest (TimePosition t) const
    {
        if (t < TimePosition())
            return {};

        auto result = TimePosition() + getLength();

        for (auto track : getClipTracks (*this))
        {
            std::optional<TimePosition> next;

            for (auto time : track->findAllTimesOfInterest())
            {
                if (time.inUnits() > t.inUnits() + timeOfInterestTolerance)
                {
                    next = time;
                    break;
                }
            }

            if (! next.has_value())
            {
                next = TimePosition();

                for (auto clip : track->getClips())
                    next = std::max (*next, clip->getPosition().getEnd());
            }

            if (*next > t && *next < result)
                result = *next;
        }

        return result;
    }

    TimePosition Edit::getPreviousTimeOfInterest (TimePosition t) const
    {
        if (t < TimePosition())
            return {};

        auto result = TimePosition();

        for (auto track : getClipTracks (*this))
            for (auto time : track->findAllTimesOfInterest())
                if (time.inUnits() < t.inUnits() - timeOfInterestTolerance)
                    result = std::max (result, time);

        return result;
    }

    void Edit::notifyClipsOfMusicalChange()
    {
        for (auto track : getClipTracks (*this))
            for (auto clip : track->getClips())
                clip->musicalContextChanged();
    }

    void Edit::changeTimecodeFormat (TimecodeDisplayFormat format)
    {
        timecodeFormat = juce::VariantConverter<TimecodeDisplayFormat>::toVar (format).toString();

        for (auto sm : getSelectionManagers())
            sm->refreshPropertyPanel();
    }

    TimecodeDisplayFormat Edit::getTimecodeFormat() const
    {
        return juce::VariantConverter<TimecodeDisplayFormat>::fromVar (timecodeFormat.get());
    }

    int Edit::getCountInBeats() const
    {
        const auto firstTimeSig = tempoSequence != nullptr ? tempoSequence->getTimeSig (0) : nullptr;
        const int beatsPerBar = firstTimeSig != nullptr ? firstTimeSig->numerator.get() : 4;

        switch (static_cast<int> (engine.getPropertyStorage().getSetting (SettingID::countInMode, 0)))
        {
            case 1:     return beatsPerBar;
            case 2:     return beatsPerBar * 2;
            case 3:     return 2;
            case 4:     return 1;
            default:    return 0;
        }
    }
}
