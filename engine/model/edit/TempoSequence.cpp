#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/playback/TransportControl.h"
#include "engine/playback/devices/DeviceManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"

#include <cmath>
#include <limits>
#include <utility>

namespace quellmark::engine
{
    namespace
    {
        // The nearest whole beat; exact halves go to the even beat.
        double roundToBeat (double beat)
        {
            const double lower = std::floor (beat);
            const double fraction = beat - lower;

            if (fraction == 0.5)
                return std::fmod (lower, 2.0) == 0.0 ? lower : lower + 1.0;

            return fraction < 0.5 ? lower : lower + 1.0;
        }

        // The start beats of a point's neighbours; the last point may move up to maxBeat.
        template <typename PointType>
        std::pair<double, double> getNeighbourBeats (const juce::Array<PointType*>& points, int index, double maxBeat)
        {
            const double lower = points[index - 1]->startBeat.get().inUnits();
            const double upper = index + 1 < points.size() ? points[index + 1]->startBeat.get().inUnits() : maxBeat;
            return { lower, upper };
        }

        template <typename PointType>
        PointType* lastStartingAtOrBefore (const juce::Array<PointType*>& points, BeatPosition beat)
        {
            for (int i = points.size(); --i >= 0;)
                if (points.getUnchecked (i)->startBeat.get() <= beat)
                    return points.getUnchecked (i);

            return points.getFirst();
        }

        template <typename PointType>
        PointType* lastStartingAtOrBefore (const juce::Array<PointType*>& points, TimePosition time)
        {
            for (int i = points.size(); --i >= 0;)
                if (points.getUnchecked (i)->startTime <= time.inUnits())
                    return points.getUnchecked (i);

            return points.getFirst();
        }
    }

    //==============================================================================
    namespace
    {
        /** What the tempo and the time-signature lists share: each mirrors its kind of
            child of the TEMPOSEQUENCE tree and asks the sequence for a rebuild of the map
            after any change, except while the edit is loading. */
        template <typename PointType>
        class TempoAndTimeSigListBase  : public ValueTreeObjectList<PointType>,
                                         public juce::AsyncUpdater
        {
        public:
            TempoAndTimeSigListBase (TempoSequence& seq, const juce::ValueTree& v, const juce::Identifier& type)
                : ValueTreeObjectList<PointType> (v), sequence (seq), pointType (type)
            {
                this->rebuildObjects();
            }

            ~TempoAndTimeSigListBase() override
            {
                cancelPendingUpdate();
                this->freeObjects();
            }

            bool isSuitableType (const juce::ValueTree& v) const override   { return v.hasType (pointType); }

            PointType* createNewObject (const juce::ValueTree& v) override
            {
                typename PointType::Ptr point (new PointType (sequence, v));
                point->incReferenceCount();
                return point.get();
            }

            void deleteObject (PointType* point) override       { point->decReferenceCount(); }

            void newObjectAdded (PointType*) override           { sendChange(); }
            void objectRemoved (PointType*) override            { sendChange(); }
            void objectOrderChanged() override                  { sendChange(); }

            void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { sendChange(); }

            void handleAsyncUpdate() override                   { sequence.rebuildTempoMap(); }

            TempoSequence& sequence;

        private:
            const juce::Identifier pointType;

            void sendChange()
            {
                if (! sequence.edit.isStillLoading())
                    triggerAsyncUpdate();
            }
        };
    }

    class TempoSequence::TempoSettingList  : public TempoAndTimeSigListBase<TempoSetting>
    {
    public:
        TempoSettingList (TempoSequence& s, const juce::ValueTree& v)
            : TempoAndTimeSigListBase (s, v, IDs::TEMPO) {}
    };

    class TempoSequence::TimeSigList  : public TempoAndTimeSigListBase<TimeSigSetting>
    {
    public:
        TimeSigList (TempoSequence& s, const juce::ValueTree& v)
            : TempoAndTimeSigListBase (s, v, IDs::TIMESIG) {}
    };

    //==============================================================================
    TempoSequence::TempoSequence (Edit& e)
        : edit (e)
    {
        tempoMap = TempoSections::buildFromPoints ({ TempoPointData { 0.0, 120.0, 0.0f } },
                                                   { TimeSigPointData { 0.0, 4, 4, false } });
    }

    TempoSequence::~TempoSequence()
    {
        cancelPendingUpdate();
        notifyListenersOfDeletion();
        timeSigPoints.reset();
        tempoPoints.reset();
    }

    juce::String TempoSequence::getSelectableDescription()
    {
        return TRANS ("Tempo Curve");
    }

    void TempoSequence::attachState (const juce::ValueTree& v)
    {
        tempoPoints.reset();
        timeSigPoints.reset();

        state = v;
        tempoPoints = std::make_unique<TempoSettingList> (*this, state);
        timeSigPoints = std::make_unique<TimeSigList> (*this, state);

        if (getNumTempos() == 0)
            insertTempo (TimePosition(), nullptr);

        if (getNumTimeSigs() == 0)
            addTimeSig (TimePosition(), nullptr);

        // Repairs of what was loaded: no undo.
        auto setStart = [] (juce::ValueTree point, double beat)
        {
            point.setProperty (IDs::startBeat, beat, nullptr);
        };

        // A damaged file may hold any number here; the map's arithmetic needs values
        // in the ranges that editing can produce.
        auto limit = limitLoadedValue;

        for (auto* t : getTempos())
        {
            limit (t->state, IDs::startBeat, 0.0, maxPointBeat, 0.0);
            limit (t->state, IDs::bpm, TempoSetting::minBPM, TempoSetting::maxBPM, 120.0);
            limit (t->state, IDs::curve, -1.0, 1.0, 0.0);
        }

        for (auto* s : getTimeSigs())
        {
            limit (s->state, IDs::startBeat, 0.0, maxPointBeat, 0.0);
            limit (s->state, IDs::numerator, 1.0, (double) std::numeric_limits<int>::max(), 4.0);
            limit (s->state, IDs::denominator, 1.0, (double) std::numeric_limits<int>::max(), 4.0);
        }

        setStart (getTempo (0)->state, 0.0);
        setStart (getTimeSig (0)->state, 0.0);

        for (int i = 1; i < getNumTempos(); ++i)
        {
            auto* point = getTempo (i);
            const double previous = getTempo (i - 1)->startBeat.get().inUnits();

            if (point->startBeat.get().inUnits() < previous)
                setStart (point->state, previous);
        }

        for (int i = 1; i < getNumTimeSigs(); ++i)
        {
            auto* point = getTimeSig (i);
            const double previous = getTimeSig (i - 1)->startBeat.get().inUnits();

            if (point->startBeat.get().inUnits() < previous + 1.0)
                setStart (point->state, previous + 1.0);
        }

        rebuildTempoMap();
    }

    void TempoSequence::limitLoadedValue (juce::ValueTree point, const juce::Identifier& id,
                                          double lowest, double highest, double fallback)
    {
        if (! point.hasProperty (id))
            return;

        const double value = point[id];
        const double limited = std::isfinite (value) ? juce::jlimit (lowest, highest, value) : fallback;

        if (limited != value)
            point.setProperty (id, limited, nullptr);
    }

    //==============================================================================
    int TempoSequence::getNumTempos() const                     { return tempoPoints != nullptr ? tempoPoints->objects.size() : 0; }
    int TempoSequence::getNumTimeSigs() const                   { return timeSigPoints != nullptr ? timeSigPoints->objects.size() : 0; }
    TempoSetting* TempoSequence::getTempo (int i) const         { return tempoPoints != nullptr ? tempoPoints->objects[i] : nullptr; }
    TimeSigSetting* TempoSequence::getTimeSig (int i) const     { return timeSigPoints != nullptr ? timeSigPoints->objects[i] : nullptr; }

    juce::Array<TempoSetting*> TempoSequence::getTempos() const
    {
        return tempoPoints != nullptr ? tempoPoints->objects : juce::Array<TempoSetting*>();
    }

    juce::Array<TimeSigSetting*> TempoSequence::getTimeSigs() const
    {
        return timeSigPoints != nullptr ? timeSigPoints->objects : juce::Array<TimeSigSetting*>();
    }

    int TempoSequence::findTempoIndex (const TempoSetting& t) const
    {
        return tempoPoints != nullptr ? tempoPoints->objects.indexOf (const_cast<TempoSetting*> (&t)) : -1;
    }

    int TempoSequence::findTimeSigIndex (const TimeSigSetting& t) const
    {
        return timeSigPoints != nullptr ? timeSigPoints->objects.indexOf (const_cast<TimeSigSetting*> (&t)) : -1;
    }

    TempoSetting* TempoSequence::getTempoAtBeat (BeatPosition beat) const
    {
        return tempoPoints != nullptr ? lastStartingAtOrBefore (tempoPoints->objects, beat) : nullptr;
    }

    TimeSigSetting* TempoSequence::getTimeSigAtBeat (BeatPosition beat) const
    {
        return timeSigPoints != nullptr ? lastStartingAtOrBefore (timeSigPoints->objects, beat) : nullptr;
    }

    //==============================================================================
    void TempoSequence::flushPendingUpdates()
    {
        if (tempoPoints != nullptr)
            tempoPoints->handleUpdateNowIfNeeded();

        if (timeSigPoints != nullptr)
            timeSigPoints->handleUpdateNowIfNeeded();
    }

    void TempoSequence::rebuildTempoMap()
    {
        // One rebuild serves the requests of both lists.
        if (tempoPoints != nullptr)
            tempoPoints->cancelPendingUpdate();

        if (timeSigPoints != nullptr)
            timeSigPoints->cancelPendingUpdate();

        std::vector<TempoPointData> tempos;
        std::vector<TimeSigPointData> timeSigs;

        for (auto* t : getTempos())
            tempos.push_back ({ t->startBeat.get().inUnits(), t->bpm.get(), t->curve.get() });

        for (auto* s : getTimeSigs())
            timeSigs.push_back ({ s->startBeat.get().inUnits(), s->numerator.get(), s->denominator.get(), s->triplets.get() });

        // Until the pitch sequence is bound the map carries the default key.
        std::vector<KeyPoint> keys;

        for (auto* p : edit.getPitchSequence().getPitches())
            keys.push_back ({ p->startBeat.get().inUnits(), p->pitch.get(), p->scale.get() });

        auto newMap = TempoSections::build (tempos, timeSigs, keys,
                                            edit.getEngine().getEngineBehaviour().beatLengthFollowsTimeSignature());

        for (auto* t : getTempos())
            t->startTime = newMap.toTime (t->startBeat.get()).inUnits();

        for (auto* s : getTimeSigs())
            s->startTime = newMap.toTime (s->startBeat.get()).inUnits();

        triggerAsyncUpdate();

        {
            const juce::ScopedLock sl (edit.getEngine().getDeviceManager().getAudioDeviceManager().getAudioCallbackLock());
            std::swap (tempoMap, newMap);
        }

        // newMap now holds the old sections, freed here, outside the lock.
    }

    void TempoSequence::handleAsyncUpdate()
    {
        edit.sendTempoChangeToClips();
        changed();
    }

    const TempoSections& TempoSequence::getTempoSections()
    {
        flushPendingUpdates();
        return tempoMap;
    }

    juce::uint64 TempoSequence::getHash()
    {
        return getTempoSections().hash;
    }

    //==============================================================================
    TimePosition TempoSequence::toTime (BeatPosition b)             { return getTempoSections().toTime (b); }
    BeatPosition TempoSequence::toBeats (TimePosition t)            { return getTempoSections().toBeats (t); }

    TimeRange TempoSequence::toTimeRange (BeatRange r)
    {
        return { toTime (r.getStart()), toTime (r.getEnd()) };
    }

    BeatRange TempoSequence::toBeatRange (TimeRange r)
    {
        return { toBeats (r.getStart()), toBeats (r.getEnd()) };
    }

    BeatPosition TempoSequence::barsBeatsToBeats (BarBeatPosition p)
    {
        const auto& map = getTempoSections();
        return map.toBeats (map.barsAndBeatsToTime (p));
    }

    double TempoSequence::getBpmAt (TimePosition t)
    {
        return getTempoSections().getBpmAt (t);
    }

    TempoSectionCursor TempoSequence::createSectionCursor()
    {
        TempoSectionCursor cursor (getTempoSections());
        cursor.seekToTime (0.0);
        return cursor;
    }

    TempoSetting* TempoSequence::getTempoAt (TimePosition t)
    {
        flushPendingUpdates();
        return tempoPoints != nullptr ? lastStartingAtOrBefore (tempoPoints->objects, t) : nullptr;
    }

    TimeSigSetting* TempoSequence::getTimeSigAt (TimePosition t) const
    {
        return timeSigPoints != nullptr ? lastStartingAtOrBefore (timeSigPoints->objects, t) : nullptr;
    }

    bool TempoSequence::hasTripletsAt (TimePosition t) const
    {
        if (auto* s = getTimeSigAt (t))
            return s->triplets.get();

        return false;
    }

    int TempoSequence::firstTempoIndexFrom (TimePosition t)
    {
        flushPendingUpdates();

        for (int i = 0; i < getNumTempos(); ++i)
            if (getTempo (i)->startTime >= t.inUnits())
                return i;

        return getNumTempos();
    }

    int TempoSequence::countTemposIn (TimeRange r)
    {
        flushPendingUpdates();
        int count = 0;

        for (auto* t : getTempos())
            if (t->startTime >= r.getStart().inUnits() && t->startTime < r.getEnd().inUnits())
                ++count;

        return count;
    }

    //==============================================================================
    TempoSetting::Ptr TempoSequence::insertTempo (TimePosition time, juce::UndoManager* um)
    {
        const double newBPM = getBpmAt (time);
        const double beat = getNumTempos() == 0 ? 0.0 : roundToBeat (toBeats (time).inUnits());

        return insertTempo (BeatPosition::fromUnits (beat), newBPM, 1.0f, um);
    }

    TempoSetting::Ptr TempoSequence::insertTempo (BeatPosition beat, double newBPM, float newCurve, juce::UndoManager* um)
    {
        int index = state.getNumChildren();

        if (auto* inForce = getTempoAtBeat (beat))
        {
            const int existing = state.indexOf (inForce->state);
            index = existing < 0 ? 0 : existing + 1;
        }

        juce::ValueTree v (IDs::TEMPO, { { IDs::startBeat, beat.inUnits() },
                                         { IDs::bpm, newBPM },
                                         { IDs::curve, (double) newCurve } });
        state.addChild (v, index, um);

        for (auto* t : getTempos())
            if (t->state == v)
                return t;

        return getTempoAtBeat (beat);
    }

    TimeSigSetting::Ptr TempoSequence::addTimeSig (TimePosition time, juce::UndoManager* um)
    {
        juce::ValueTree v (IDs::TIMESIG, { { IDs::numerator, 4 }, { IDs::denominator, 4 } });
        double beat = 0.0;
        int index = -1;

        if (getNumTimeSigs() > 0)
        {
            beat = roundToBeat (toBeats (time).inUnits());
            auto* inForce = getTimeSigAtBeat (BeatPosition::fromUnits (beat));

            if (inForce->startBeat.get().inUnits() == beat)
                return inForce;

            v = inForce->state.createCopy();
            index = state.indexOf (inForce->state) + 1;
        }

        v.setProperty (IDs::startBeat, beat, nullptr);
        state.addChild (v, index, um);

        for (auto* s : getTimeSigs())
            if (s->state == v)
                return s;

        return getTimeSigAtBeat (BeatPosition::fromUnits (beat));
    }

    void TempoSequence::removeTempo (int index, bool remapEdit)
    {
        if (index <= 0 || index >= getNumTempos())
            return;

        std::unique_ptr<EditPositionSnapshot> snapshot;

        if (remapEdit)
            snapshot = std::make_unique<EditPositionSnapshot> (edit);

        state.removeChild (getTempo (index)->state, &edit.getUndoManager());

        if (snapshot != nullptr)
            snapshot->restore (edit);
    }

    void TempoSequence::removeTemposBetween (TimeRange range, bool remapEdit)
    {
        std::unique_ptr<EditPositionSnapshot> snapshot;

        if (remapEdit)
            snapshot = std::make_unique<EditPositionSnapshot> (edit);

        flushPendingUpdates();

        for (int i = getNumTempos(); --i > 0;)
        {
            const double t = getTempo (i)->startTime;

            if (t >= range.getStart().inUnits() && t < range.getEnd().inUnits())
                removeTempo (i, false);
        }

        if (snapshot != nullptr)
            snapshot->restore (edit);
    }

    void TempoSequence::removeTimeSigsInRange (TimeRange range)
    {
        for (int i = getNumTimeSigs(); --i > 0;)
        {
            auto* s = getTimeSig (i);
            const auto t = s->getPosition().getStart();

            if (t >= range.getStart() && t < range.getEnd())
                state.removeChild (s->state, &edit.getUndoManager());
        }
    }

    void TempoSequence::shiftTempoPoint (int index, double delta, bool snapToBeat)
    {
        if (index <= 0 || delta == 0.0 || index >= getNumTempos())
            return;

        auto* point = getTempo (index);
        const auto [lower, upper] = getNeighbourBeats (tempoPoints->objects, index, maxPointBeat);

        double newBeat = juce::jlimit (lower, upper, point->startBeat.get().inUnits() + delta);

        if (snapToBeat)
            newBeat = roundToBeat (newBeat);

        point->set (BeatPosition::fromUnits (newBeat), point->bpm.get(), point->curve.get(), false);
    }

    void TempoSequence::shiftTimeSigPoint (int index, double delta, bool snapToBeat)
    {
        if (index <= 0 || delta == 0.0 || index >= getNumTimeSigs())
            return;

        auto* point = getTimeSig (index);
        const auto [lower, upper] = getNeighbourBeats (timeSigPoints->objects, index, maxPointBeat);

        if (lower + 2.0 > upper)
            return;

        point->startBeat.forceUpdateOfCachedValue();
        double newBeat = point->startBeat.get().inUnits() + delta;

        if (snapToBeat)
            newBeat = roundToBeat (newBeat);

        point->startBeat = BeatPosition::fromUnits (juce::jlimit (lower + 1.0, upper - 1.0, newBeat));
    }

    void TempoSequence::cutTimeRange (TimeRange range)
    {
        const auto beats = toBeatRange (range);
        const double length = beats.getLength().inUnits();

        removeTemposBetween (range, false);
        removeTimeSigsInRange (range);

        const auto t = toTime (beats.getStart());

        if (auto* inForce = getTimeSigAt (t))
            for (int i = findTimeSigIndex (*inForce) + 1; i < getNumTimeSigs(); ++i)
                shiftTimeSigPoint (i, -length, false);

        for (int i = firstTempoIndexFrom (t); i < getNumTempos(); ++i)
            shiftTempoPoint (i, -length, false);
    }

    //==============================================================================
    TempoSequence::EditPositionSnapshot::EditPositionSnapshot (Edit& e)
    {
        auto& sequence = e.getTempoSequence();

        auto addClip = [&] (Clip& clip)
        {
            const auto pos = clip.getPosition();
            clips.push_back ({ &clip,
                               sequence.toBeats (pos.getStart()),
                               sequence.toBeats (pos.getEnd()),
                               sequence.toBeats (pos.getStartOfSource()) });
        };

        e.visitAllTracksRecursive ([&] (Track& t)
        {
            if (auto* clipTrack = dynamic_cast<ClipTrack*> (&t))
            {
                for (auto* clip : clipTrack->getClips())
                {
                    addClip (*clip);

                    if (auto* owner = dynamic_cast<ClipOwner*> (clip))
                        for (auto* inner : owner->getClips())
                            addClip (*inner);
                }
            }

            return true;
        });

        loopRange = sequence.toBeatRange (e.getTransport().getLoopRange());
    }

    void TempoSequence::EditPositionSnapshot::restore (Edit& e)
    {
        auto& sequence = e.getTempoSequence();
        sequence.rebuildTempoMap();

        e.getTransport().setLoopRange (sequence.toTimeRange (loopRange));

        for (auto& recorded : clips)
        {
            auto* clip = dynamic_cast<Clip*> (recorded.clip.get());

            if (clip == nullptr)
                continue;

            const auto newStart = sequence.toTime (recorded.start);
            const auto newEnd = sequence.toTime (recorded.end);
            const auto newOffset = newStart - sequence.toTime (recorded.contentStart);
            const auto pos = clip->getPosition();

            const double difference = std::abs ((newStart - pos.getStart()).inUnits())
                                    + std::abs ((newEnd - pos.getEnd()).inUnits())
                                    + std::abs ((newOffset - pos.getOffset()).inUnits());

            if (difference <= 0.001 || clip->getSyncType() == Clip::syncAbsolute)
                continue;

            if (clip->type == TrackItem::Type::wave && ! (bool) clip->state[IDs::autoTempo])
            {
                // Audio that doesn't follow the tempo keeps its length and offset.
                const auto start = juce::jlimit (TimePosition(), TimePosition() + maximumEditLength, newStart);
                clip->setPosition ({ { start, start + pos.getLength() }, pos.getOffset() });
            }
            else
            {
                clip->setPosition ({ { newStart, newEnd }, newOffset });
            }
        }
    }
}
