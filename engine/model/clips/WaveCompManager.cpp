#include "engine/model/clips/WaveCompManager.h"

#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioFileWriter.h"
#include "engine/audio_files/AudioProxyGenerator.h"
#include "engine/audio_files/SmartThumbnail.h"
#include "engine/model/clips/CompGeneratorJob.h"
#include "engine/model/clips/CompRenderSnapshot.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/edit/ClipSourceReference.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/playback/graph/BlockRenderContext.h"
#include "engine/playback/graph/CombiningAudioNode.h"
#include "engine/playback/graph/FadeInOutAudioNode.h"
#include "engine/playback/graph/OfflinePlayHead.h"
#include "engine/playback/graph/WaveAudioNode.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectManager.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "engine/utilities/UIBehaviour.h"
#include "utilities/RealTimeThreadMarker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        constexpr int renderDelayMs = 500;
        constexpr int flattenRetryMs = 250;
        constexpr int repaintIntervalMs = 40;
        constexpr int compRenderBlockSize = 32768;

        // Comp item ids are drawn below this, so they stay clear of the ids that
        // projects count up from.
        constexpr int compItemIdLimit = 67108863;

        // "Recorded": the project media folder for recordings.
        constexpr int recordedCategory = 2;

        TimeRange secondsRange (double start, double end)
        {
            return { TimePosition::fromUnits (start), TimePosition::fromUnits (end) };
        }

        Project::Ptr findEditProject (const Edit& edit)
        {
            return edit.engine.getProjectManager().findProjectWithId (edit.getProjectItemID().getProjectID());
        }

        AudioProxyGenerator& getProxyGenerator (Engine& engine)
        {
            return engine.getAudioFileManager().getProxyGenerator();
        }
    }

    //==============================================================================
    /** Calls flattenComp again until the comp's render is ready. */
    struct WaveCompManager::FlattenRetrier  : public juce::Timer
    {
        FlattenRetrier (WaveCompManager& m, int index, bool deleteFiles)
            : manager (m), takeIndex (index), deleteSourceFiles (deleteFiles)
        {
            startTimer (flattenRetryMs);
        }

        ~FlattenRetrier() override      { stopTimer(); }

        // flattenComp may delete this object, so the values are copied first.
        void timerCallback() override
        {
            auto& m = manager;
            const auto index = takeIndex;
            const auto deleteFiles = deleteSourceFiles;
            m.flattenComp (index, deleteFiles);
        }

        WaveCompManager& manager;
        int takeIndex;
        bool deleteSourceFiles;
    };

    //==============================================================================
    /** Repaints a view while a comp renders and tells the clip once it has finished. */
    struct WaveCompManager::CompUpdater  : public juce::Timer
    {
        explicit CompUpdater (WaveAudioClip& c) : clip (c), file (c.edit.engine) {}
        ~CompUpdater() override         { stopTimer(); }

        void watch (const AudioFile& f)
        {
            file = f;
            done = false;
            startTimer (repaintIntervalMs);
        }

        void timerCallback() override
        {
            if (auto* c = component.getComponent())
                c->repaint();

            if (done)
            {
                // A clip that plays a processed copy of its source makes it again from the new render.
                clip.sourceMediaChanged();
                clip.changed();
                stopTimer();
            }
            else if (file.isNull() || ! getProxyGenerator (clip.edit.engine).hasJobFor (file))
            {
                done = true;
            }
        }

        WaveAudioClip& clip;
        juce::Component::SafePointer<juce::Component> component;
        AudioFile file;
        bool done = false;
    };

    //==============================================================================
    WaveCompManager::WaveCompManager (WaveAudioClip& c)
        : CompManager (c, c.state.getOrCreateChildWithName (IDs::TAKES, &c.edit.getUndoManager())),
          waveClip (c), compRenderFile (c.edit.engine)
    {
        renderWatcher = std::make_unique<CompUpdater> (c);

        // Each comp keeps an item id of its own from the start: it keys the comp's hash
        // and later its flattened media item.
        for (auto take : takeListTree)
            if (readIsCompProperty (take) && ! ProjectItemID::fromString (take[IDs::source].toString()).isValid())
                take.setProperty (IDs::source, createCompItemID (waveClip.edit, juce::Random::getSystemRandom()).toString(), getUndoManager());
    }

    WaveCompManager::~WaveCompManager()
    {
        renderWatcher.reset();
        pendingFlatten.reset();
        stopTimer();
    }

    ProjectItemID WaveCompManager::createCompItemID (const Edit& edit, juce::Random& random)
    {
        const auto projectID = edit.getProjectItemID().getProjectID();
        const auto project = findEditProject (edit);
        ProjectItemID id;

        // A drawn id that names an item already would make two items one.
        for (int attempt = 0; attempt < 1000; ++attempt)
        {
            id = ProjectItemID (projectID, random.nextInt (compItemIdLimit));

            if (id.isValid() && (project == nullptr || project->getProjectItemForID (id) == nullptr))
                break;
        }

        return id;
    }

    //==============================================================================
    juce::int64 WaveCompManager::getTakeHashSeed (int takeIndex) const
    {
        const auto ids = waveClip.listTakeItems();

        if (! juce::isPositiveAndBelow (takeIndex, ids.size()))
            return 0;

        return (juce::int64) ids.getUnchecked (takeIndex).getItemID();
    }

    double WaveCompManager::getTakeContentLength (int takeIndex) const
    {
        const auto info = getTakeAudioFile (takeIndex).getInfo();
        return info.sampleRate > 0.0 ? (double) info.lengthInSamples / info.sampleRate : 0.0;
    }

    double WaveCompManager::getContentOffset() const
    {
        return waveClip.getPosition().getOffset().inUnits();
    }

    double WaveCompManager::getClipLoopLength() const
    {
        return waveClip.getLoopLength().inUnits();
    }

    bool WaveCompManager::isAutoTempoOn() const
    {
        return waveClip.getAutoTempo();
    }

    double WaveCompManager::getSourceBpm() const
    {
        return 60.0 * waveClip.loopInfo.getBeatsPerSecond (getTakeAudioFile (0).getInfo());
    }

    juce::String WaveCompManager::getCompWarningText() const
    {
        juce::String text;

        if (tempoVaries)
            text << TRANS ("When using multiple tempo changes comp editing will not be aligned with playback.");

        if (tempoVaries && waveClip.getIsReversed())
            text << "\n\n";

        if (waveClip.getIsReversed())
            text << TRANS ("Only the rendered comp will be reversed. It is best to edit your comp forwards and then reverse the clip.");

        return text;
    }

    float WaveCompManager::getCompRenderProgress() const
    {
        return getProxyGenerator (waveClip.edit.engine).getJobProgress (compRenderFile);
    }

    //==============================================================================
    void WaveCompManager::triggerCompRender()
    {
        if (! waveClip.isCurrentTakeComp())
            return;

        trimSectionsToLength();
        startTimer (renderDelayMs);
    }

    void WaveCompManager::timerCallback()
    {
        stopTimer();

        if (! waveClip.hasAnyTakes())
        {
            renderedHash = 0;
            return;
        }

        const int takeIndex = waveClip.getCurrentTake();
        const auto hash = computeCompHash (takeIndex);

        // The render of the comp played so far is obsolete now.
        if (isTakeAComp (renderedTakeIndex) && hash != renderedHash)
            getProxyGenerator (waveClip.edit.engine).deleteProxy (TemporaryFileManager::getCompFile (waveClip, (juce::uint64) renderedHash));

        renderedTakeIndex = takeIndex;
        renderedHash = hash;
        compRenderFile = TemporaryFileManager::getCompFile (waveClip, (juce::uint64) hash);

        const bool isComp = isTakeAComp (takeIndex);

        if (! isComp)
        {
            renderedHash = 0;
            return;
        }

        if (compRenderFile.isNull() || compRenderFile.getSampleRate() <= 0.0)
        {
            beginCompGeneration (waveClip, takeIndex);
            renderWatcher->watch (compRenderFile);
        }

        // A reversed, warped or effected clip plays a processed copy of the comp, which
        // is made again from the comp; the others play the comp's render itself.
        if (waveClip.wantsRenderedSource())
        {
            waveClip.sourceMediaChanged();
            SelectionManager::refreshAllPropertyPanels();
        }
        else if (waveClip.getCurrentSourceFile().getFullPathName() != compRenderFile.getFile().getFullPathName())
        {
            waveClip.setCurrentSourceFile (compRenderFile.getFile());
            SelectionManager::refreshAllPropertyPanels();
        }
    }

    void WaveCompManager::beginCompGeneration (WaveAudioClip& clip, int /*takeIndex*/)
    {
        auto& manager = clip.getCompManager();
        const auto output = TemporaryFileManager::getCompFile (clip, (juce::uint64) manager.computeCompHash (manager.getRenderedTakeIndex()));
        getProxyGenerator (clip.edit.engine).beginJob (std::make_unique<CompGeneratorJob> (clip, output));
    }

    std::unique_ptr<CompRenderSnapshot> WaveCompManager::createRenderSnapshot() const
    {
        auto& engine = waveClip.edit.engine;
        auto snapshot = std::make_unique<CompRenderSnapshot> (engine);

        snapshot->takeItemIds = waveClip.listTakeItems();
        snapshot->takeIndex = waveClip.getCurrentTake();
        snapshot->comp = takeListTree.getChild (snapshot->takeIndex).createCopy();
        snapshot->timeRatio = timeRatio;
        snapshot->offset = getContentOffset();
        snapshot->length = maxTakeLength;
        snapshot->crossfade = static_cast<double> (engine.getPropertyStorage().getSetting (SettingID::compCrossfadeMs, 20)) / 1000.0;

        return snapshot;
    }

    juce::String WaveCompManager::getCompRenderPath() const
    {
        if (renderedHash == 0)
            return {};

        return TemporaryFileManager::getCompFile (waveClip, (juce::uint64) renderedHash).getFile().getFullPathName();
    }

    //==============================================================================
    bool WaveCompManager::renderTake (const CompRenderSnapshot& snapshot, AudioFileWriter& writer,
                                      juce::ThreadPoolJob* job, std::atomic<float>& progress)
    {
        CRASH_TRACER

        auto& engine = snapshot.engine;
        const double length = juce::jmax (0.0, snapshot.length);
        const double crossfade = juce::jmax (0.0, snapshot.crossfade);
        const double halfCrossfade = crossfade / 2.0;
        const double ratio = snapshot.timeRatio > 0.0 ? snapshot.timeRatio : 1.0;
        const double offset = snapshot.offset / ratio;

        auto shouldStop = [job] { return job != nullptr && job->shouldExit(); };

        // Each section plays its take over its own span, widened by half a crossfade at
        // both ends, so that neighbouring sections crossfade around each boundary.
        CombiningAudioNode combiner;
        const int numSections = snapshot.comp.getNumChildren();
        double previousEnd = 0.0;

        for (int i = 0; i < numSections; ++i)
        {
            if (shouldStop())
                return false;

            const auto section = snapshot.comp.getChild (i);
            const int takeIndex = section[IDs::takeIndex];
            const double end = static_cast<double> (section[IDs::endTime]) / ratio;

            if (juce::isPositiveAndBelow (takeIndex, snapshot.takeItemIds.size()))
            {
                const auto item = engine.getProjectManager().getProjectItem (snapshot.takeItemIds.getUnchecked (takeIndex));
                const AudioFile file (engine, item != nullptr ? item->getSourceFile() : juce::File());

                std::unique_ptr<AudioNode> node = std::make_unique<WaveAudioNode> (file, secondsRange (0.0, length), TimeDuration(),
                                                                                   TimeRange(), 1.0f, 1.0,
                                                                                   juce::AudioChannelSet::stereo());

                const double spanStart = previousEnd - halfCrossfade + offset;
                const double spanEnd = juce::jmax (spanStart, juce::jmax (end, previousEnd) + halfCrossfade + offset);

                const auto fadeIn = i == 0 ? TimeRange() : secondsRange (spanStart, spanStart + crossfade);
                const auto fadeOut = i == numSections - 1 ? TimeRange() : secondsRange (spanEnd - crossfade, spanEnd);

                if (! (fadeIn.isEmpty() && fadeOut.isEmpty()))
                    node = std::make_unique<FadeInOutAudioNode> (std::move (node), fadeIn, fadeOut,
                                                                 AudioFadeCurve::convex, AudioFadeCurve::convex, true);

                const double playStart = juce::jmax (spanStart, 0.0);
                const double playEnd = juce::jmin (spanEnd, length);

                if (playEnd > playStart)
                    combiner.addInput (secondsRange (playStart, playEnd), std::move (node));
            }

            previousEnd = end;
        }

        if (shouldStop())
            return false;

        const double sampleRate = writer.getSampleRate();
        const int numChannels = writer.getNumChannels();

        if (sampleRate <= 0.0 || numChannels <= 0)
            return false;

        OfflinePlayHead playHead;
        playHead.play (secondsRange (0.0, length), false);

        NodePlayInfo info;
        info.sampleRate = sampleRate;
        info.blockSizeSamples = compRenderBlockSize;
        info.playhead = &playHead;
        combiner.prepareNodeToPlay (info);

        // At least stereo: the takes are played in stereo; the writer takes the channels it has.
        const int bufferChannels = juce::jmax (2, numChannels);
        juce::AudioBuffer<float> buffer (bufferChannels, compRenderBlockSize);

        BlockRenderContext rc;
        rc.setPlayHead (&playHead);
        rc.destBuffer = &buffer;
        rc.destBufferChannels = juce::AudioChannelSet::canonicalChannelSet (bufferChannels);
        rc.isRendering = true;
        rc.continuityFlags = BlockRenderContext::playheadJumped;

        const auto totalSamples = (juce::int64) std::llround (sampleRate * length);
        bool ok = true;

        for (juce::int64 done = 0;;)
        {
            const double blockStart = (double) done / sampleRate;
            progress = length > 0.0 ? juce::jlimit (0.0f, 0.9f, (float) (blockStart / length * 0.9)) : 0.0f;

            if (shouldStop())
            {
                ok = false;
                break;
            }

            const auto numSamples = (int) juce::jmin ((juce::int64) compRenderBlockSize, totalSamples - done);

            if (numSamples <= 0)
                break;

            rc.streamTime = secondsRange (blockStart, (double) (done + numSamples) / sampleRate);
            rc.bufferStartSample = 0;
            rc.bufferNumSamples = numSamples;

            {
                // The nodes keep the audio thread's rules here too.
                const quellmark_utilities::RealTimeThreadMarker::ScopedSection renderThread;
                combiner.beforeBlock (rc);
                combiner.renderReplacing (rc);
            }

            // A write that fails leaves a file that is short of audio: that's no comp.
            if (! writer.appendBuffer (buffer, numSamples))
            {
                ok = false;
                break;
            }

            done += numSamples;
            rc.continuityFlags = BlockRenderContext::contiguous;
        }

        combiner.releaseNodeResources();

        const auto file = writer.getFile();
        writer.closeForWriting();

        auto& manager = engine.getAudioFileManager();
        manager.releaseFile (file);
        manager.checkFileForChanges (file);

        if (ok)
            progress = 1.0f;

        return ok;
    }

    //==============================================================================
    bool WaveCompManager::isCompRenderPending() const
    {
        if (isTimerRunning())
            return true;

        if (! compRenderFile.isNull() && getProxyGenerator (waveClip.edit.engine).hasJobFor (compRenderFile))
            return true;

        // A comp changed moments ago has a render request on its way.
        const int current = waveClip.getCurrentTake();
        return isTakeAComp (current) && computeCompHash (current) != renderedHash;
    }

    void WaveCompManager::showFlattenWarning (const juce::String& message) const
    {
        waveClip.edit.engine.getUIBehaviour().showWarningAlert (TRANS ("Problem flattening comp"), message);
    }

    void WaveCompManager::flattenComp (int takeIndex, bool deleteSourceFiles)
    {
        CRASH_TRACER
        auto& engine = waveClip.edit.engine;

        if (! takeListTree.getChild (takeIndex).isValid())
            return;

        // While a render is pending, the file may still hold the comp as it was
        // before the last edit: only a settled render may be flattened.
        const bool pending = isCompRenderPending();
        bool ready = ! pending && ! compRenderFile.isNull() && getCompRenderProgress() >= 1.0f
                        && compRenderFile.getSampleRate() > 0.0;

        // A render that has just ended may not have been looked at again yet.
        if (! ready && ! pending && compRenderFile.getFile().existsAsFile())
        {
            engine.getAudioFileManager().checkFileForChanges (compRenderFile);
            ready = compRenderFile.getSampleRate() > 0.0;
        }

        if (! ready)
        {
            if (isCompRenderPending())
            {
                if (pendingFlatten != nullptr)
                    pendingFlatten->takeIndex = takeIndex;
                else
                    pendingFlatten = std::make_unique<FlattenRetrier> (*this, takeIndex, deleteSourceFiles);

                return;
            }

            // Nothing is going to make the file: the render failed, so waiting is pointless.
            pendingFlatten.reset();
            showFlattenWarning (TRANS ("The comp couldn't be rendered, so it can't be flattened. Please check that the takes' files are there and try again."));
            return;
        }

        pendingFlatten.reset();

        auto item = ensureItemForTake (takeListTree.getChild (takeIndex));

        if (item == nullptr)
        {
            showFlattenWarning (TRANS ("The comp couldn't be given a media item, because the clip's project or its first take's media can't be found."));
            return;
        }

        const auto target = getFlattenedCompFile (takeIndex);

        if (! target.existsAsFile() || item->getSourceFile() != target)
        {
            engine.getAudioFileManager().releaseFile (compRenderFile);

            if (compRenderFile.getFile().moveFileTo (target))
            {
                item->setSourceFile (target);
            }
            else if (compRenderFile.getFile().copyFileTo (target))
            {
                compRenderFile.deleteFile();
                item->setSourceFile (target);
            }
            else
            {
                item->setSourceFile ({});
                showFlattenWarning (TRANS ("There was a problem creating the comp file at XYYX, please ensure you have write access to this directory and try again.")
                                      .replace ("XYYX", "\"" + target.getFullPathName() + "\""));
                return;
            }
        }

        // Deleting the takes lets the clip release this manager.
        const Ptr keepAlive (this);

        waveClip.setCurrentTake (takeIndex);
        waveClip.deleteAllUnusedTakes (deleteSourceFiles);
        ClipSourceReference (waveClip.edit, waveClip.state, IDs::source).setToProjectItem (item->getID());
        waveClip.setShowingTakes (false);
    }

    ProjectItem::Ptr WaveCompManager::ensureItemForTake (const juce::ValueTree& take)
    {
        auto project = findEditProject (waveClip.edit);

        if (project == nullptr)
            return {};

        const int index = take.getParent().indexOf (take);
        const auto ids = waveClip.listTakeItems();
        const auto id = juce::isPositiveAndBelow (index, ids.size()) ? ids.getUnchecked (index) : ProjectItemID();

        const auto file = getFlattenedCompFile (index);

        // The comp's drawn id may since have been handed out by the project to other
        // media: only an item that can only be this comp's is reused.
        if (auto item = project->getProjectItemForID (id))
            if (item->isWave() && (item->getSourceFile() == juce::File() || item->getSourceFile() == file))
                return item;

        if (file == juce::File())
            return {};

        auto item = project->createNewItem (file, ProjectItem::waveItemType, file.getFileNameWithoutExtension(),
                                            {}, recordedCategory, false);

        if (item == nullptr)
            return {};

        setTakeItemId (index, item->getID());
        return item;
    }

    juce::File WaveCompManager::getFlattenedCompFile (int takeIndex) const
    {
        const auto project = findEditProject (waveClip.edit);
        const auto ids = waveClip.listTakeItems();

        if (project == nullptr || ids.isEmpty())
            return {};

        const auto firstItem = project->getProjectItemForID (ids.getFirst());

        if (firstItem == nullptr)
            return {};

        int clipNumber = 0;

        if (auto* clipTrack = waveClip.getClipTrack())
            clipNumber = 1 + clipTrack->getClips().indexOf (&waveClip);

        const int compNumber = takeIndex - countNonCompTakes() + 2;
        const auto firstFile = firstItem->getSourceFile();

        auto stem = firstFile.getFileNameWithoutExtension();

        if (stem.contains ("_take_"))
            stem = stem.upToFirstOccurrenceOf ("_take_", false, false);

        const auto name = stem + "_clip_" + juce::String (clipNumber) + "_comp_" + juce::String (compNumber);

        // The whole name, extension included, must be free: a file of that name may be
        // another item's media.
        if (! firstFile.existsAsFile())
            return project->getDirectoryForMedia (recordedCategory).getNonexistentChildFile (name, ".wav", true);

        return firstFile.getParentDirectory().getNonexistentChildFile (name, firstFile.getFileExtension(), true);
    }

    AudioFile WaveCompManager::getTakeAudioFile (int takeIndex) const
    {
        auto& engine = waveClip.edit.engine;
        const auto ids = waveClip.listTakeItems();

        if (juce::isPositiveAndBelow (takeIndex, ids.size()))
            if (auto item = engine.getProjectManager().getProjectItem (ids.getUnchecked (takeIndex)))
                return AudioFile (engine, item->getSourceFile());

        return AudioFile (engine);
    }

    void WaveCompManager::setTakeItemId (int takeIndex, ProjectItemID id)
    {
        auto take = takeListTree.getChild (takeIndex);

        if (take.isValid())
            take.setProperty (IDs::source, id.toString(), getUndoManager());
    }

    //==============================================================================
    juce::ValueTree WaveCompManager::addNewComp()
    {
        auto comp = createEmptyComp();
        comp.setProperty (IDs::source, createCompItemID (waveClip.edit, juce::Random::getSystemRandom()).toString(), nullptr);
        comp.setProperty (IDs::isComp, true, nullptr);

        takeListTree.appendChild (comp, getUndoManager());
        waveClip.setCurrentTake (takeListTree.getNumChildren() - 1);
        return comp;
    }

    juce::ValueTree WaveCompManager::pasteCompState (const juce::ValueTree& pasted)
    {
        if (! pasted.isValid() || ! (pasted.hasType (IDs::TAKE) || pasted.hasProperty (IDs::isComp)))
            return {};

        auto copy = pasted.createCopy();
        auto comp = waveClip.isCurrentTakeComp() ? getActiveTakeState() : addNewComp();

        // The comp keeps its own item id.
        copy.setProperty (IDs::source, comp[IDs::source], nullptr);
        comp.copyPropertiesAndChildrenFrom (copy, getUndoManager());
        return comp;
    }

    void WaveCompManager::setComponentToRepaint (juce::Component* component)
    {
        if (renderWatcher->component.getComponent() == component)
            return;

        renderWatcher->component = component;
        renderWatcher->done = false;
        renderWatcher->startTimer (repaintIntervalMs);
    }

    void WaveCompManager::syncTakeThumbnails (juce::Component& component, juce::OwnedArray<SmartThumbnail>& thumbnails)
    {
        const int numTakes = countNonCompTakes();

        for (int i = 0; i < numTakes; ++i)
        {
            const auto file = getTakeAudioFile (i);

            if (file.isNull())
            {
                if (i < thumbnails.size())
                    thumbnails.set (i, nullptr, true);
                else
                    thumbnails.add (nullptr);

                continue;
            }

            auto* thumbnail = thumbnails[i];

            if (thumbnail == nullptr)
            {
                auto newThumbnail = std::make_unique<SmartThumbnail> (waveClip.edit.engine, file, component, &waveClip.edit);

                if (i < thumbnails.size())
                    thumbnails.set (i, newThumbnail.release(), true);
                else
                    thumbnails.add (newThumbnail.release());
            }
            else if (thumbnail->getAudioFile() != file)
            {
                thumbnail->setNewFile (file);
                thumbnail->audioFileChanged();
                component.repaint();
            }
        }
    }
}
