#include "engine/model/edit/Edit.h"

#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioProxyGenerator.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/RenderStatusScope.h"
#include "engine/model/export/Renderer.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/playback/devices/DeviceManager.h"
#include "engine/playback/devices/MidiOutputDevice.h"
#include "engine/playback/devices/WaveOutputDevice.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/TemporaryFileManager.h"

// The edit's temporary folder, the files its clips keep there, and its group-freeze files.

namespace quellmark::engine
{
    juce::File Edit::getTempDirectory (bool createIfNeeded) const
    {
        auto folder = tempDirectoryOverride != juce::File()
                        ? tempDirectoryOverride
                        : engine.getTemporaryFileManager().getTempDirectory()
                            .getChildFile (juce::String (TemporaryFileManager::editFolderPrefix)
                                             + getProjectItemID().toStringSuitableForFilename());

        // A folder that can't be made is still returned: whoever writes into it sees
        // their own write fail.
        if (createIfNeeded && ! folder.isDirectory())
            if (auto result = folder.createDirectory(); result.failed())
                juce::Logger::writeToLog ("*** ERROR: Failed to create edit temp folder: " + folder.getFullPathName());

        return folder;
    }

    bool Edit::areAnyClipsUsingFile (const AudioFile& file) const
    {
        for (auto* clip : clipCache.getObjects())
            if (auto* audioClip = dynamic_cast<AudioClipBase*> (clip); audioClip != nullptr && audioClip->playsFile (file))
                return true;

        return false;
    }

    void Edit::cancelAllProxyGeneratorJobs() const
    {
        auto& generator = engine.getAudioFileManager().getProxyGenerator();

        for (auto* clip : clipCache.getObjects())
        {
            if (auto* audioClip = dynamic_cast<AudioClipBase*> (clip))
            {
                const auto proxy = audioClip->getPlaybackProxyFile();

                if (generator.hasJobFor (proxy))
                    generator.deleteProxy (proxy);
            }
        }
    }

    void Edit::readFrozenTracksFiles()
    {
        CRASH_TRACER
        const auto files = TemporaryFileManager::getFreezeFilesForEdit (*this);

        auto deviceExists = [this] (const juce::String& deviceID)
        {
            auto& dm = engine.getDeviceManager();

            for (int i = 0; i < dm.getNumWaveOutDevices(); ++i)
                if (dm.getWaveOutDevice (i)->getDeviceID() == deviceID)
                    return true;

            for (int i = 0; i < dm.getNumMidiOutDevices(); ++i)
                if (dm.getMidiOutDevice (i)->getDeviceID() == deviceID)
                    return true;

            return false;
        };

        bool bad = files.isEmpty();

        for (auto& f : files)
            if (! deviceExists (TemporaryFileManager::getDeviceIDFromFreezeFile (*this, f)))
                bad = true;

        bool anyFrozen = false;

        visitAllTracksRecursive ([&] (Track& t)
                                 {
                                     anyFrozen = t.isFrozen (Track::FreezeType::groupFreeze);
                                     return ! anyFrozen;
                                 });

        if (bad || ! anyFrozen)
        {
            AudioFile::deleteFiles (engine, files);

            // Written directly: a track refuses to change its freeze while the edit loads.
            visitAllTracksRecursive ([] (Track& t)
                                     {
                                         if (auto* at = dynamic_cast<AudioTrack*> (&t))
                                         {
                                             if (at->isFrozen (Track::FreezeType::groupFreeze))
                                             {
                                                 at->frozen = false;
                                                 at->changed();
                                             }
                                         }

                                         return true;
                                     });

            if (! isTimerRunning())
                startTimer (1);
        }
    }

    void Edit::updateFrozenTracks()
    {
        CRASH_TRACER

        if (isRendering())
            return;

        TransportControl::stopAllTransports (engine, false, true);

        const RenderStatusScope renderStatus (*this, true);
        transportControl->releasePlaybackContext();

        AudioFile::deleteFiles (engine, TemporaryFileManager::getFreezeFilesForEdit (*this));

        auto& dm = engine.getDeviceManager();

        // Wave outputs come first in the device numbering, so walking down from the last
        // device skips the MIDI outputs before reaching them.
        for (int i = dm.getNumWaveOutDevices() + dm.getNumMidiOutDevices(); --i >= 0;)
        {
            if (i >= dm.getNumWaveOutDevices())
                continue;

            auto* device = dm.getWaveOutDevice (i);

            if (device == nullptr)
                continue;

            const auto tracks = getAllTracks (*this);
            juce::BigInteger tracksToDo;
            TimePosition end;

            for (int trackIndex = 0; trackIndex < tracks.size(); ++trackIndex)
            {
                if (auto* at = dynamic_cast<AudioTrack*> (tracks.getUnchecked (trackIndex)))
                {
                    if (at->isFrozen (Track::FreezeType::groupFreeze)
                         && at->getOutput().goesToDevice (device->getName(), true)
                         && ! at->isMuted (true))
                    {
                        tracksToDo.setBit (trackIndex);
                        end = std::max (end, at->getLengthIncludingInputTracks());
                    }
                }
            }

            if (tracksToDo.isZero() || end <= TimePosition())
                continue;

            for (auto* sm : getSelectionManagers())
                sm->deselectAll();

            Renderer::ParameterSet params (*this);
            params.tracksToDo = tracksToDo;
            params.destFile = TemporaryFileManager::getFreezeFileForDevice (*this, *device);
            params.audioFormat = engine.getAudioFileFormatManager().getFloatFormat();
            params.blockSizeForAudio = dm.getBlockSize();
            params.sampleRateForAudio = dm.getSampleRate();
            params.time = { TimePosition(), end + TimeDuration::fromUnits (5.0) };
            params.category = 7;
            params.addAntiDenormalisationNoise = EditPlaybackContext::shouldAddAntiDenormalNoise (engine);

            const auto title = TRANS ("Updating frozen tracks for output device \"XDVX\"").replace ("XDVX", device->getName()) + "...";

            if (! Renderer::renderForEdit (title, params))
                readFrozenTracksFiles();

            engine.getAudioFileManager().checkAllFilesForChanges();

            const auto tracksNow = getAllTracks (*this);

            for (int trackIndex = 0; trackIndex < tracksNow.size(); ++trackIndex)
            {
                if (tracksToDo[trackIndex])
                {
                    if (auto* at = dynamic_cast<AudioTrack*> (tracksNow.getUnchecked (trackIndex)))
                    {
                        at->setSolo (false);
                        at->state.sendPropertyChangeMessage (IDs::height);
                    }
                }
            }
        }

        SelectionManager::refreshAllPropertyPanels();
    }

    void Edit::setTempDirectory (const juce::File& folder)
    {
        tempDirectoryOverride = folder;
    }
}
