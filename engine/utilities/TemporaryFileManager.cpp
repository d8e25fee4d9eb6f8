#include "engine/utilities/TemporaryFileManager.h"

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/ActiveEditList.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/playback/devices/OutputDevice.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/PropertyStorage.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr juce::int64 maxTotalBytes = 786432000;
        constexpr int maxNumFiles = 1000;
        constexpr double maxDaysUnused = 60.0;
        constexpr double maxDaysUnusedWhenShort = 1.0;

        bool startsWithAny (const juce::String& name, std::initializer_list<const char*> prefixes)
        {
            for (auto* prefix : prefixes)
                if (name.startsWith (prefix))
                    return true;

            return false;
        }

        // What this class names files kept directly in the temporary folder.
        bool isOwnTopLevelFile (const juce::String& name)
        {
            return startsWithAny (name, { TemporaryFileManager::tempFilePrefix,
                                          TemporaryFileManager::previewFilePrefix,
                                          TemporaryFileManager::renderFilePrefix });
        }

        // What this class names files kept in the folder of an edit.
        bool isOwnEditFile (const juce::String& name)
        {
            return startsWithAny (name, { TemporaryFileManager::previewFilePrefix,
                                          TemporaryFileManager::freezeFilePrefix,
                                          TemporaryFileManager::trackFreezeFilePrefix,
                                          TemporaryFileManager::clipFilePrefix,
                                          TemporaryFileManager::compFilePrefix,
                                          TemporaryFileManager::proxyFilePrefix });
        }

        juce::Array<juce::File> findFilesNamed (const juce::File& folder, bool (*isOwnName) (const juce::String&))
        {
            auto files = folder.findChildFiles (juce::File::findFiles, false);
            files.removeIf ([isOwnName] (const juce::File& f) { return ! isOwnName (f.getFileName()); });
            return files;
        }

        double getDaysSinceLastAccess (const juce::File& f, juce::int64 nowMs)
        {
            // An unreadable access time reads as 0, which makes the file very old.
            return (double) (nowMs - f.getLastAccessTime().toMilliseconds()) / 1000.0 / 86400.0;
        }
    }

    TemporaryFileManager::TemporaryFileManager (Engine& e)
        : engine (e)
    {
        chooseTempDirectory();
    }

    juce::File TemporaryFileManager::getDefaultTempDirectory() const
    {
        return engine.getPropertyStorage().getCacheFolder().getChildFile ("Temporary");
    }

    void TemporaryFileManager::chooseTempDirectory()
    {
        auto& storage = engine.getPropertyStorage();
        auto defaultDir = getDefaultTempDirectory();
        auto text = storage.getSetting (SettingID::tempDirectory, juce::String()).toString().trim();

        if (text.isEmpty())
        {
            tempDir = defaultDir;
            storage.removeSetting (SettingID::tempDirectory);
        }
        else
        {
            // A relative text is below the default folder's parent; an absolute one is itself.
            tempDir = defaultDir.getParentDirectory().getChildFile (text);
        }

        if (! ensureTempDirectoryExists())
        {
            tempDir = defaultDir;
            storage.removeSetting (SettingID::tempDirectory);
            ensureTempDirectoryExists();
        }
    }

    bool TemporaryFileManager::setTempDirectory (const juce::File& newFolder)
    {
        auto& storage = engine.getPropertyStorage();
        auto defaultDir = getDefaultTempDirectory();

        if (newFolder.getFullPathName() != defaultDir.getFullPathName())
        {
            auto parent = defaultDir.getParentDirectory();
            storage.setSetting (SettingID::tempDirectory, newFolder.isAChildOf (parent) ? newFolder.getRelativePathFrom (parent)
                                                                                        : newFolder.getFullPathName());
            chooseTempDirectory();
        }
        else
        {
            tempDir = defaultDir;
            storage.removeSetting (SettingID::tempDirectory);
        }

        return ensureTempDirectoryExists();
    }

    bool TemporaryFileManager::ensureTempDirectoryExists()
    {
        if (tempDir.isDirectory())
            return tempDir.hasWriteAccess();

        return tempDir.createDirectory().wasOk() && tempDir.hasWriteAccess();
    }

    juce::File TemporaryFileManager::getUniqueTempFile (const juce::String& prefix, const juce::String& extension) const
    {
        auto name = prefix + juce::String::toHexString ((juce::uint64) juce::Random::getSystemRandom().nextInt64());
        return tempDir.getChildFile (name).withFileExtension (extension).getNonexistentSibling (true);
    }

    juce::Array<juce::File> TemporaryFileManager::findEditFolders() const
    {
        return tempDir.findChildFiles (juce::File::findDirectories, false, juce::String (editFolderPrefix) + "*");
    }

    juce::Array<juce::File> TemporaryFileManager::findOwnFiles() const
    {
        // Only the places this class writes to (the folder itself and its edit folders),
        // and only files named the way it names them.
        auto files = findFilesNamed (tempDir, isOwnTopLevelFile);

        for (auto& folder : findEditFolders())
            files.addArray (findFilesNamed (folder, isOwnEditFile));

        return files;
    }

    void TemporaryFileManager::cleanUp()
    {
        juce::Logger::writeToLog ("Cleaning up temp files..");

        auto files = findOwnFiles();

        juce::int64 totalBytes = 0;

        for (auto& f : files)
            totalBytes += juce::jmax ((juce::int64) 0, f.getSize());

        auto numFiles = files.size();

        std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                          { return a.getLastAccessTime() < b.getLastAccessTime(); });

        const auto limit = juce::jmin (tempDir.getBytesFreeOnVolume() / 4, maxTotalBytes);
        const auto nowMs = juce::Time::currentTimeMillis();

        for (auto& f : files)
        {
            const bool spaceIsShort = totalBytes > limit || numFiles > maxNumFiles;
            auto name = f.getFileName();
            bool shouldDelete = false;

            if (name.startsWith (previewFilePrefix))
                shouldDelete = false;
            else if (name.startsWith (tempFilePrefix))
                shouldDelete = true;
            else
            {
                auto days = getDaysSinceLastAccess (f, nowMs);
                shouldDelete = days > maxDaysUnused || (spaceIsShort && days > maxDaysUnusedWhenShort);
            }

            if (shouldDelete)
            {
                totalBytes -= juce::jmax ((juce::int64) 0, f.getSize());
                --numFiles;
                f.deleteFile();
            }
        }

        for (auto& folder : findEditFolders())
            if (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
                folder.deleteFile();
    }

    //==============================================================================
    juce::String TemporaryFileManager::getFreezeFilePrefix (const Edit& edit)
    {
        return juce::String (freezeFilePrefix) + edit.getProjectItemID().toStringSuitableForFilename() + "_";
    }

    juce::String TemporaryFileManager::getDeviceIDFromFreezeFile (const Edit& edit, const juce::File& f)
    {
        const auto name = f.getFileName();
        const auto prefix = getFreezeFilePrefix (edit);
        const auto rest = name.startsWith (prefix) ? name.substring (prefix.length()) : name;
        return rest.upToFirstOccurrenceOf (".", false, false);
    }

    juce::File TemporaryFileManager::getFreezeFileForDevice (const Edit& edit, const OutputDevice& device)
    {
        return edit.getTempDirectory (true).getChildFile (getFreezeFilePrefix (edit) + device.getDeviceID() + ".freeze");
    }

    juce::Array<juce::File> TemporaryFileManager::getFreezeFilesForEdit (const Edit& edit)
    {
        return edit.getTempDirectory (false).findChildFiles (juce::File::findFiles, false, getFreezeFilePrefix (edit) + "*");
    }

    AudioFile TemporaryFileManager::getFileForCachedRender (const Edit& edit, const juce::String& prefix, juce::uint64 hash)
    {
        return AudioFile (edit.engine, edit.getTempDirectory (true).getChildFile (prefix + juce::String::toHexString (hash) + ".wav"));
    }

    AudioFile TemporaryFileManager::getFileForClipRender (const Clip& clip, const juce::String& prefix, juce::uint64 hash)
    {
        const auto name = prefix + "0_" + clip.itemID.toString() + "_" + juce::String::toHexString (hash) + ".wav";
        return AudioFile (clip.edit.engine, clip.edit.getTempDirectory (true).getChildFile (name));
    }

    AudioFile TemporaryFileManager::getCompFile (const Clip& clip, juce::uint64 hash)
    {
        return getFileForClipRender (clip, compFilePrefix, hash);
    }

    AudioFile TemporaryFileManager::getProxyFile (const Edit& edit, juce::uint64 hash)
    {
        return getFileForCachedRender (edit, proxyFilePrefix, hash);
    }

    juce::File getFreezeFileForTrack (const Track& track)
    {
        return track.edit.getTempDirectory (true)
                 .getChildFile (juce::String (TemporaryFileManager::trackFreezeFilePrefix) + "0_" + track.itemID.toString() + ".freeze");
    }

    void TemporaryFileManager::purgeOrphanFreezeAndProxyFiles (Edit& edit)
    {
        // The item number of "kind_0_123_..." names: the parts after the first "_",
        // the first two run together and read as a decimal number.
        const auto getItemNumber = [] (const juce::String& name)
        {
            if (! name.containsChar ('_'))
                return (juce::int64) 0;

            auto parts = juce::StringArray::fromTokens (name.fromFirstOccurrenceOf ("_", false, false), "_", {});
            const auto text = parts.size() > 1 ? parts[0] + parts[1] : parts[0];
            return text.initialSectionContainingOnly ("0123456789").getLargeIntValue();
        };

        // Whether the edit has no use for the file.
        const auto isOrphanIn = [] (Edit& e, const juce::File& f, juce::int64 itemNumber)
        {
            const auto name = f.getFileName();
            const auto itemID = EditItemID::fromRawID ((juce::uint64) itemNumber);

            // A render is named by its hash alone, so whether a clip still plays it is
            // asked of every clip, whatever digits the hash happens to start with.
            if (name.startsWith (renderFilePrefix))
                return ! e.areAnyClipsUsingFile (AudioFile (e.engine, f));

            if (itemNumber == 0)
                return false;

            if (name.startsWith (clipFilePrefix) || name.startsWith (compFilePrefix))
            {
                auto* clip = e.findClipForID (itemID);

                if (clip == nullptr)
                    return true;

                if (auto* audioClip = dynamic_cast<AudioClipBase*> (clip))
                    return ! audioClip->playsFile (AudioFile (e.engine, f));

                return false;
            }

            if (name.startsWith (trackFreezeFilePrefix))
                if (auto* track = dynamic_cast<AudioTrack*> (findTrackForID (e, itemID)))
                    return ! track->isFrozen (Track::FreezeType::individualFreeze);

            // Proxies and files of other kinds stay.
            return false;
        };

        // Other live edits may keep their files in the same folder (a clip's preview
        // edit uses the folder of the clip's edit): a file goes only when none of them
        // needs it.
        const auto folder = edit.getTempDirectory (false);
        juce::Array<Edit*> editsUsingFolder { &edit };

        for (auto* other : edit.engine.getActiveEdits().getEdits())
            if (other != &edit && other->getTempDirectory (false) == folder)
                editsUsingFolder.add (other);

        juce::Array<juce::File> toDelete;

        for (auto& f : folder.findChildFiles (juce::File::findFiles, false))
        {
            const auto itemNumber = getItemNumber (f.getFileName());

            if (std::all_of (editsUsingFolder.begin(), editsUsingFolder.end(),
                             [&] (Edit* e) { return isOrphanIn (*e, f, itemNumber); }))
                toDelete.add (f);
        }

        AudioFile::deleteFiles (edit.engine, toDelete);
    }
}
