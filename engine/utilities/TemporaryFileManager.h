#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Engine;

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
}
