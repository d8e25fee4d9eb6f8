#pragma once

#include "engine/audio_files/AudioFile.h"

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Engine;
    class Edit;
    class Clip;
    class OutputDevice;
    class Track;

    /** Owns the engine's temporary folder: chooses it (a default below the settings
        store's cache folder, or a folder the user picked), names the files kept there
        and deletes what is no longer needed.

        The user may point the folder at any folder, even one holding their own files,
        so clean-up only ever deletes files and folders whose names this class makes.
    */
    class TemporaryFileManager
    {
    public:
        /** Chooses and creates the folder. */
        explicit TemporaryFileManager (Engine&);

        const juce::File& getTempDirectory() const noexcept    { return tempDir; }

        /** Stores the user's choice ("tempDirectory") and chooses the folder again.
            Returns whether the resulting folder exists and can be written to. */
        bool setTempDirectory (const juce::File&);

        /** True when the folder exists (or was created now) and can be written to. */
        bool ensureTempDirectoryExists();

        /** A file in the folder that does not exist yet: the prefix, a random number and the extension. */
        juce::File getUniqueTempFile (const juce::String& prefix, const juce::String& extension) const;

        //==============================================================================
        // The files an edit keeps in its own folder (Edit::getTempDirectory). Hashes are
        // written in lower-case hexadecimal, item ids in decimal.

        /** "freeze_" + the edit's project item id + "_": the start of the names of the
            edit's freeze files, one per output device. */
        static juce::String getFreezeFilePrefix (const Edit&);

        /** The output device id in a freeze file's name: what follows the edit's prefix
            (the whole name when it is missing) up to the first ".". */
        static juce::String getDeviceIDFromFreezeFile (const Edit&, const juce::File&);

        /** The edit's freeze file for an output device: the prefix + the device's id +
            ".freeze", in the edit's folder, which is created when missing. */
        static juce::File getFreezeFileForDevice (const Edit&, const OutputDevice&);

        /** The edit's freeze files for output devices (not searched below its folder). */
        static juce::Array<juce::File> getFreezeFilesForEdit (const Edit&);

        /** prefix + hash + ".wav" in the edit's folder, which is created when missing. */
        static AudioFile getFileForCachedRender (const Edit&, const juce::String& prefix, juce::uint64 hash);

        /** prefix + "0_" + the clip's id + "_" + hash + ".wav" in the folder of the clip's
            edit, which is created when missing. */
        static AudioFile getFileForClipRender (const Clip&, const juce::String& prefix, juce::uint64 hash);

        /** The clip's comp render: getFileForClipRender with "comp_". */
        static AudioFile getCompFile (const Clip&, juce::uint64 hash);

        /** A proxy or clip-effect render of the edit: getFileForCachedRender with "proxy_". */
        static AudioFile getProxyFile (const Edit&, juce::uint64 hash);

        /** Deletes the files of the edit's folder that no clip or track of the edit needs
            any more: clip renders and comps whose clip is gone or plays something else,
            freeze files of audio tracks that are no longer frozen on their own, and
            renders that no clip plays. Proxies and files it cannot tell about stay, and
            so does every file that another live edit using the same folder needs.
            Message thread: runs when the edit is initialised and when the transport
            flushes its files. */
        static void purgeOrphanFreezeAndProxyFiles (Edit&);

        /** Deletes files that are no longer needed; runs when the engine is destroyed. */
        void cleanUp();

        /** The default folder: "Temporary" below the settings store's cache folder. */
        juce::File getDefaultTempDirectory() const;

        // The names this class gives to what it keeps in the folder.
        static constexpr const char* editFolderPrefix      = "edit_";
        static constexpr const char* tempFilePrefix        = "temp_";
        static constexpr const char* previewFilePrefix     = "preview_";
        static constexpr const char* renderFilePrefix      = "render_";
        static constexpr const char* freezeFilePrefix      = "freeze_";
        static constexpr const char* trackFreezeFilePrefix = "trackFreeze_";
        static constexpr const char* clipFilePrefix        = "clip_";
        static constexpr const char* compFilePrefix        = "comp_";
        static constexpr const char* proxyFilePrefix       = "proxy_";

        Engine& engine;

    private:
        void chooseTempDirectory();
        juce::Array<juce::File> findOwnFiles() const;
        juce::Array<juce::File> findEditFolders() const;

        juce::File tempDir;

        JUCE_DECLARE_NON_COPYABLE (TemporaryFileManager)
    };

    /** The track's freeze file, "trackFreeze_0_" + its id + ".freeze", in the folder of
        its edit, which is created when missing. */
    juce::File getFreezeFileForTrack (const Track&);
}
