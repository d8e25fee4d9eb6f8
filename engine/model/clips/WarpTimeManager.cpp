#include "engine/model/clips/WarpTimeManager.h"

#include "engine/audio_files/AudioFileInfo.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/WarpTimeManagerRegistry.h"
#include "engine/model/edit/Edit.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"

#include <bit>
#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        constexpr double minStretch = 0.10001;
        constexpr double maxStretch = 19.9999;
        constexpr int detectionBlockSize = 32768;
        constexpr int warpReadTimeoutMs = 5000;
        constexpr double minTransientGap = 0.1;
        constexpr int maxThinningPasses = 10;

        juce::int64 bitsOf (double d) noexcept     { return std::bit_cast<juce::int64> (d); }
    }

    //==============================================================================
    WarpMarker::WarpMarker (const juce::ValueTree& v)
        : state (v)
    {
        sourceTime.referTo (state, IDs::sourceTime, nullptr);
        warpTime.referTo (state, IDs::warpTime, nullptr);
    }

    WarpMarker::WarpMarker (TimePosition source, TimePosition warp)
        : state (IDs::WARPMARKER)
    {
        state.setProperty (IDs::sourceTime, toSeconds (source), nullptr);
        state.setProperty (IDs::warpTime, toSeconds (warp), nullptr);
        sourceTime.referTo (state, IDs::sourceTime, nullptr);
        warpTime.referTo (state, IDs::warpTime, nullptr);
    }

    //==============================================================================
    struct WarpTimeManager::WarpMarkerList  : public ValueTreeObjectList<WarpMarker>
    {
        explicit WarpMarkerList (const juce::ValueTree& v)
            : ValueTreeObjectList<WarpMarker> (v)
        {
            rebuildObjects();
        }

        ~WarpMarkerList() override
        {
            freeObjects();
        }

        bool isSuitableType (const juce::ValueTree& v) const override   { return v.hasType (IDs::WARPMARKER); }
        WarpMarker* createNewObject (const juce::ValueTree& v) override { return new WarpMarker (v); }
        void deleteObject (WarpMarker* m) override                      { delete m; }
        void newObjectAdded (WarpMarker*) override                      {}
        void objectRemoved (WarpMarker*) override                       {}
        void objectOrderChanged() override                              {}
    };

    //==============================================================================
    WarpTimeManager::WarpTimeManager (AudioClipBase& c)
        : edit (c.edit),
          clip (&c),
          sourceFile (c.edit.engine),
          usesStoredEndMarker (true),
          limitsEndMarkers (false)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        state = c.state.getOrCreateChildWithName (IDs::WARPTIME, &edit.getUndoManager());
        createMarkerList();
        sourceFile = AudioFile (edit.engine, c.getOriginalSourceFile());

        if (getNumMarkers() == 0)
            insertDefaultMarkers();

        callWhenEditLoaded();
        edit.engine.getWarpTimeManagerRegistry().add (*this);
    }

    WarpTimeManager::WarpTimeManager (Edit& e, const AudioFile& file, const juce::ValueTree& parentTree)
        : edit (e),
          sourceFile (e.engine),
          usesStoredEndMarker (false),
          limitsEndMarkers (true)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto parent = parentTree;
        state = parent.getOrCreateChildWithName (IDs::WARPTIME, &edit.getUndoManager());
        createMarkerList();
        edit.engine.getWarpTimeManagerRegistry().add (*this);
        setSourceFile (file);
    }

    WarpTimeManager::~WarpTimeManager()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        releaseDetectionJob();
        edit.engine.getWarpTimeManagerRegistry().remove (*this);
        editLoadedCallback.reset();
        markers.reset();
    }

    void WarpTimeManager::createMarkerList()
    {
        auto markersTree = state.getOrCreateChildWithName (IDs::WARPMARKERS, &edit.getUndoManager());
        markers = std::make_unique<WarpMarkerList> (markersTree);
    }

    void WarpTimeManager::insertDefaultMarkers()
    {
        const auto length = timeFromSeconds (getSourceFile().getLength());
        insertMarker (WarpMarker (TimePosition(), TimePosition()));
        insertMarker (WarpMarker (length, length));
        setWarpEndMarkerTime (length);
    }

    void WarpTimeManager::callWhenEditLoaded()
    {
        editLoadedCallback = std::make_unique<Edit::LoadFinishedCallback<WarpTimeManager>> (*this, edit);
    }

    void WarpTimeManager::editFinishedLoading()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        // Timers may be deleted from their own callback.
        editLoadedCallback.reset();

        if (transientDetectionJob != nullptr)
            return;

        auto job = TransientDetectionJob::getOrCreateDetectionJob (edit.engine, getSourceFile(), 0.5f);

        if (job == nullptr)
            return;

        transientDetectionJob = job.get();
        transientDetectionJob->incReferenceCount();
        transientDetectionJob->addListener (this);
    }

    void WarpTimeManager::releaseDetectionJob()
    {
        if (auto* job = std::exchange (transientDetectionJob, nullptr))
        {
            job->removeListener (this);
            job->removeUser();
        }
    }

    void WarpTimeManager::jobFinished (RenderManager::Job& job, bool)
    {
        if (auto* detector = dynamic_cast<TransientDetectionJob*> (&job))
        {
            transientTimes = detector->getTimes();
            transientsFound = true;
        }

        if (&job == transientDetectionJob)
            releaseDetectionJob();
        else
            job.removeListener (this);
    }

    //==============================================================================
    void WarpTimeManager::setSourceFile (const AudioFile& file)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        sourceFile = file;

        if (getNumMarkers() == 0 && file.getHash() != 0 && file.getSampleRate() > 0.0)
        {
            insertDefaultMarkers();
            callWhenEditLoaded();
        }
    }

    AudioFile WarpTimeManager::getSourceFile() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (clip != nullptr)
            return AudioFile (edit.engine, clip->getOriginalSourceFile());

        return sourceFile;
    }

    const juce::Array<WarpMarker*>& WarpTimeManager::getMarkers() const noexcept
    {
        JUCE_ASSERT_MESSAGE_THREAD
        return markers->objects;
    }

    //==============================================================================
    int WarpTimeManager::insertMarker (const WarpMarker& marker)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto& list = getMarkers();
        int index = list.size();

        for (int i = 0; i < list.size(); ++i)
        {
            if (list.getUnchecked (i)->warpTime.get() >= marker.warpTime.get())
            {
                index = i;
                break;
            }
        }

        juce::ValueTree v (IDs::WARPMARKER);
        v.setProperty (IDs::sourceTime, toSeconds (marker.sourceTime.get()), nullptr);
        v.setProperty (IDs::warpTime, toSeconds (marker.warpTime.get()), nullptr);

        // The markers are the only children of WARPMARKERS, so list and tree indexes match.
        markers->parent.addChild (v, index, &edit.getUndoManager());
        return index;
    }

    void WarpTimeManager::removeAllMarkers()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        markers->parent.removeAllChildren (&edit.getUndoManager());
        insertDefaultMarkers();
    }

    TimePosition WarpTimeManager::moveMarker (int index, TimePosition newWarpTime)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto& list = getMarkers();

        if (! juce::isPositiveAndBelow (index, list.size()))
            return newWarpTime;

        auto* marker = list.getUnchecked (index);
        double t = toSeconds (newWarpTime);

        if (index > 0)
        {
            auto* prev = list.getUnchecked (index - 1);
            const double d = toSeconds (marker->sourceTime.get()) - toSeconds (prev->sourceTime.get());
            const double pw = toSeconds (prev->warpTime.get());

            if (d != 0.0)
            {
                const double ratio = (t - pw) / d;

                if (ratio < minStretch)         t = pw + d * minStretch;
                else if (ratio > maxStretch)    t = pw + d * maxStretch;
            }
        }

        if (index < list.size() - 1)
        {
            auto* next = list.getUnchecked (index + 1);
            const double d = toSeconds (next->sourceTime.get()) - toSeconds (marker->sourceTime.get());
            const double nw = toSeconds (next->warpTime.get());

            if (d != 0.0)
            {
                const double ratio = (nw - t) / d;

                if (ratio < minStretch)         t = nw - d * minStretch;
                else if (ratio > maxStretch)    t = nw - d * maxStretch;
            }
        }

        if (limitsEndMarkers && (index == 0 || index == list.size() - 1))
            t = juce::jlimit (0.0, juce::jmax (0.0, getSourceFile().getLength()), t);

        marker->state.setProperty (IDs::warpTime, t, &edit.getUndoManager());
        return timeFromSeconds (t);
    }

    void WarpTimeManager::setWarpEndMarkerTime (TimePosition t)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (toSeconds (t) > 0.0)
            state.setProperty (IDs::warpEndMarkerTime, toSeconds (t), &edit.getUndoManager());
    }

    TimePosition WarpTimeManager::getWarpEndMarkerTime() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (usesStoredEndMarker)
            return timeFromSeconds (static_cast<double> (state.getProperty (IDs::warpEndMarkerTime, 0.0)));

        return timeFromSeconds (getSourceFile().getLength());
    }

    TimePosition WarpTimeManager::getSourceEndTime() const
    {
        if (clip != nullptr)
            return timeFromSeconds (clip->getSourceSeconds());

        return timeFromSeconds (getSourceFile().getLength());
    }

    //==============================================================================
    TimePosition WarpTimeManager::warpTimeToSourceTime (TimePosition warpTime) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto& list = getMarkers();

        if (list.isEmpty())
            return warpTime;

        const double t = toSeconds (warpTime);

        auto interpolate = [t] (double aSource, double aWarp, double bSource, double bWarp)
        {
            if (bWarp == aWarp)
                return 0.0;

            return aSource + (bSource - aSource) * (t - aWarp) / (bWarp - aWarp);
        };

        auto* first = list.getFirst();
        auto* last = list.getLast();

        if (t <= toSeconds (first->warpTime.get()))
            return timeFromSeconds (interpolate (0.0, 0.0, toSeconds (first->sourceTime.get()), toSeconds (first->warpTime.get())));

        if (t > toSeconds (last->warpTime.get()))
        {
            const double s = toSeconds (getSourceEndTime());
            return timeFromSeconds (interpolate (toSeconds (last->sourceTime.get()), toSeconds (last->warpTime.get()), s, s));
        }

        for (int i = 1; i < list.size(); ++i)
        {
            auto* b = list.getUnchecked (i);

            if (toSeconds (b->warpTime.get()) >= t)
            {
                auto* a = list.getUnchecked (i - 1);
                return timeFromSeconds (interpolate (toSeconds (a->sourceTime.get()), toSeconds (a->warpTime.get()),
                                                     toSeconds (b->sourceTime.get()), toSeconds (b->warpTime.get())));
            }
        }

        return warpTime;
    }

    TimePosition WarpTimeManager::sourceTimeToWarpTime (TimePosition sourceTime) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto& list = getMarkers();

        if (list.isEmpty())
            return sourceTime;

        const double s = toSeconds (sourceTime);
        double aSource = 0.0, aWarp = 0.0, bSource = 0.0, bWarp = 0.0;

        if (list.size() == 1)
        {
            bSource = toSeconds (list.getFirst()->sourceTime.get());
            bWarp = toSeconds (list.getFirst()->warpTime.get());
        }
        else
        {
            int pair = list.size() - 2;

            for (int i = 0; i < list.size() - 1; ++i)
            {
                if (toSeconds (list.getUnchecked (i)->sourceTime.get()) <= s
                     && s <= toSeconds (list.getUnchecked (i + 1)->sourceTime.get()))
                {
                    pair = i;
                    break;
                }
            }

            aSource = toSeconds (list.getUnchecked (pair)->sourceTime.get());
            aWarp = toSeconds (list.getUnchecked (pair)->warpTime.get());
            bSource = toSeconds (list.getUnchecked (pair + 1)->sourceTime.get());
            bWarp = toSeconds (list.getUnchecked (pair + 1)->warpTime.get());
        }

        const double d = bSource - aSource;

        if (d == 0.0)
            return sourceTime;

        return timeFromSeconds (aWarp + (s - aSource) / d * (bWarp - aWarp));
    }

    juce::Array<TimeRange> WarpTimeManager::getWarpTimeRegions (TimeRange range) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto& list = getMarkers();

        if (list.isEmpty())
            return { range };

        const auto lastWarp = list.getLast()->warpTime.get();
        const auto end = juce::jmin (range.getEnd(), lastWarp);
        const auto start = juce::jmin (range.getStart(), lastWarp);
        const TimeRange limited (start, juce::jmax (start, end));

        juce::Array<TimeRange> regions;
        auto previous = limited.getStart();

        auto addUpTo = [&] (TimePosition boundary)
        {
            if (boundary < previous)
                return;

            const auto part = TimeRange (previous, boundary).getIntersectionWith (limited);

            if (! part.isEmpty())
                regions.add (part);

            previous = boundary;
        };

        for (auto* m : list)
            addUpTo (m->warpTime.get());

        addUpTo (lastWarp);
        return regions;
    }

    juce::int64 WarpTimeManager::getHash() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        juce::int64 hash = 0;

        for (auto* m : getMarkers())
            hash ^= bitsOf (toSeconds (m->sourceTime.get())) ^ bitsOf (toSeconds (m->warpTime.get()));

        return hash ^ bitsOf (toSeconds (getWarpEndMarkerTime()));
    }

    //==============================================================================
    void TransientDetectionJob::EnvelopeFollower::process (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float a = std::abs (samples[i]);

            if (level < a)
                level += (a - level) * attack;
            else if (level > a)
                level -= (level - a) * release;

            samples[i] = level;
        }
    }

    TransientDetectionJob::TransientDetectionJob (Engine& e, const AudioFile& source, float sens)
        : RenderManager::Job (e, AudioFile (e)),
          sourceFile (source),
          sensitivity (sens)
    {
        setJobName ("Detecting transients");
        const auto info = source.getInfo();
        totalLength = info.lengthInSamples;
        numChannels = info.numChannels;

        if (! source.isNull())
            reader = e.getAudioFileManager().getAudioFileCache().createReader (source);

        if (reader != nullptr)
            sampleRate = reader->getSampleRate();

        threshold = std::pow (10.0f, -1.25f);
        holdOffLength = (int) (sampleRate * 50.0 * 0.001);
    }

    TransientDetectionJob::~TransientDetectionJob() = default;

    juce::ReferenceCountedObjectPtr<TransientDetectionJob>
    TransientDetectionJob::getOrCreateDetectionJob (Engine& e, const AudioFile& source, float sens)
    {
        auto job = e.getRenderManager().findOrCreateJob (
            [&] (RenderManager::Job& j)
            {
                auto* t = dynamic_cast<TransientDetectionJob*> (&j);
                return t != nullptr && t->sourceFile.getHash() == source.getHash() && t->sensitivity == sens;
            },
            [&]() -> RenderManager::Job::Ptr { return new TransientDetectionJob (e, source, sens); });

        return dynamic_cast<TransientDetectionJob*> (job.get());
    }

    bool TransientDetectionJob::setUpRender()
    {
        if (reader == nullptr || totalLength <= 0 || sampleRate <= 0.0)
            return false;

        numChannels = juce::jmax (1, numChannels);
        buffer.setSize (numChannels, detectionBlockSize);
        mono.setSize (1, detectionBlockSize);
        reader->setReadPosition (0);
        position = 0;
        isNormalising = true;
        return true;
    }

    bool TransientDetectionJob::readBlock (int numSamples)
    {
        const auto channels = juce::AudioChannelSet::canonicalChannelSet (numChannels);
        buffer.clear();
        return reader->readSamples (numSamples, buffer, channels, 0, channels, warpReadTimeoutMs);
    }

    bool TransientDetectionJob::renderNextBlock()
    {
        const int numSamples = (int) juce::jmin ((juce::int64) detectionBlockSize, totalLength - position);

        if (numSamples <= 0)
            return true;

        readBlock (numSamples);

        if (isNormalising)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (0), numSamples);

            if (position == 0)
            {
                minSample = range.getStart();
                maxSample = range.getEnd();
            }
            else
            {
                minSample = juce::jmin (minSample, range.getStart());
                maxSample = juce::jmax (maxSample, range.getEnd());
            }

            position += numSamples;
            progress = (float) ((double) position / (double) totalLength * 0.5);

            if (position >= totalLength)
            {
                const float peak = juce::jmax (std::abs (maxSample), std::abs (minSample));
                gain = peak > 0.0f ? 1.0f / peak : 1.0f;
                reader->setReadPosition (0);
                position = 0;
                isNormalising = false;
            }

            return false;
        }

        detectIn (numSamples);
        position += numSamples;
        progress = (float) ((double) position / (double) totalLength);
        return position >= totalLength;
    }

    void TransientDetectionJob::detectIn (int numSamples)
    {
        auto* data = mono.getWritePointer (0);
        juce::FloatVectorOperations::copyWithMultiply (data, buffer.getReadPointer (0), gain, numSamples);

        followers[0].process (data, numSamples);
        followers[1].process (data, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const float input = data[i];
            data[i] = input - lastSample;
            lastSample = input;
        }

        followers[2].process (data, numSamples);

        for (int j = 0; j < numSamples; ++j)
        {
            if (holdOffCounter > 0)
                --holdOffCounter;

            if (data[j] > threshold)
            {
                if (holdOffCounter == 0)
                {
                    const auto offset = juce::jmax ((juce::int64) 0, (juce::int64) (j - sampleRate * 0.0005));
                    transientTimes.add ((double) (position + offset) / sampleRate);
                }

                holdOffCounter = holdOffLength;
            }
        }
    }

    bool TransientDetectionJob::completeRender()
    {
        if (transientTimes.size() > 1)
        {
            for (int pass = 0; pass < maxThinningPasses; ++pass)
            {
                bool removed = false;
                double reference = transientTimes.getLast();

                for (int i = transientTimes.size() - 1; --i >= 0;)
                {
                    const double t = transientTimes.getUnchecked (i);

                    if (reference - t < minTransientGap)
                    {
                        transientTimes.remove (i);
                        removed = true;
                    }
                    else
                    {
                        reference = t;
                    }
                }

                if (! removed)
                    break;
            }
        }

        return true;
    }
}
