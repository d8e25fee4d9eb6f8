#include "engine/audio_files/AudioFileFormatManager.h"

#include "engine/audio_files/CheckedAudioFormats.h"
#include "engine/audio_files/FloatAudioFormat.h"
#include "engine/audio_files/RexAudioFormat.h"

namespace quellmark::engine
{
    namespace
    {
       #if ! (JUCE_WINDOWS && JUCE_USE_WINDOWS_MEDIA_FORMAT)
        /** JUCE reads Windows Media only on Windows. Elsewhere the format keeps its place
            and name in the registry, so that lists and stored format names stay the same,
            but it opens nothing. */
        class UnavailableWindowsMediaFormat  : public juce::AudioFormat
        {
        public:
            UnavailableWindowsMediaFormat()
                : juce::AudioFormat ("Windows Media", juce::StringArray (".wma", ".wmv", ".asf", ".wm"))
            {
            }

            juce::Array<int> getPossibleSampleRates() override      { return {}; }
            juce::Array<int> getPossibleBitDepths() override        { return {}; }
            bool canDoStereo() override                             { return true; }
            bool canDoMono() override                               { return true; }
            bool isCompressed() override                            { return true; }

            juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
            {
                if (deleteStreamIfOpeningFails)
                    std::unique_ptr<juce::InputStream> { in };

                return nullptr;
            }

            using juce::AudioFormat::createWriterFor;

            juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                      const juce::StringPairArray&, int) override
            {
                return nullptr;
            }
        };
       #endif

        enum class Kind { wav, aiff, rawFloat, ogg, flac, rex, windowsMedia, mp3 };

        std::unique_ptr<juce::AudioFormat> createFormat (Kind kind)
        {
            switch (kind)
            {
                case Kind::wav:          return std::make_unique<CheckedWavAudioFormat>();
                case Kind::aiff:         return std::make_unique<CheckedAiffAudioFormat>();
                case Kind::rawFloat:     return std::make_unique<FloatAudioFormat>();
                case Kind::ogg:          return std::make_unique<juce::OggVorbisAudioFormat>();
                case Kind::flac:         return std::make_unique<CheckedFlacAudioFormat>();
                case Kind::rex:          return std::make_unique<RexAudioFormat>();
               #if JUCE_WINDOWS && JUCE_USE_WINDOWS_MEDIA_FORMAT
                case Kind::windowsMedia: return std::make_unique<juce::WindowsMediaAudioFormat>();
               #else
                case Kind::windowsMedia: return std::make_unique<UnavailableWindowsMediaFormat>();
               #endif
                case Kind::mp3:          return std::make_unique<CheckedMp3AudioFormat>();
            }

            jassertfalse;
            return {};
        }

        void registerFormat (juce::AudioFormatManager& manager, std::unique_ptr<juce::AudioFormat> format, bool makeDefault)
        {
            if (format != nullptr)
                manager.registerFormat (format.release(), makeDefault);
        }

        const char* getMp3EncoderFileName()
        {
           #if JUCE_WINDOWS
            return "lame.exe";
           #else
            return "lame";
           #endif
        }
    }

    //==============================================================================
    AudioFileFormatManager::AudioFileFormatManager()
    {
        const Kind readOrder[] = { Kind::wav, Kind::aiff, Kind::rawFloat, Kind::ogg,
                                   Kind::flac, Kind::rex, Kind::windowsMedia, Kind::mp3 };

        for (auto kind : readOrder)
        {
            auto& owned = [this, kind]() -> std::unique_ptr<juce::AudioFormat>&
            {
                switch (kind)
                {
                    case Kind::wav:          return wavFormat;
                    case Kind::aiff:         return aiffFormat;
                    case Kind::rawFloat:     return floatFormat;
                    case Kind::ogg:          return oggFormat;
                    case Kind::flac:         return flacFormat;
                    case Kind::rex:          return rexFormat;
                    case Kind::windowsMedia: return windowsMediaFormat;
                    case Kind::mp3:          break;
                }

                return mp3ReaderFormat;
            }();

            owned = createFormat (kind);
            readableFormats.add (owned.get());

            if (kind == Kind::wav || kind == Kind::aiff || kind == Kind::ogg || kind == Kind::flac)
                writableFormats.add (owned.get());

            registerFormat (readFormatManager, createFormat (kind), kind == Kind::wav);
        }

        allFormats = readableFormats;

        for (auto kind : { Kind::wav, Kind::aiff, Kind::rawFloat, Kind::ogg, Kind::flac })
            registerFormat (writeFormatManager, createFormat (kind), kind == Kind::wav);

        for (auto kind : { Kind::wav, Kind::aiff, Kind::rawFloat })
            registerFormat (memoryMappedFormatManager, createFormat (kind), kind == Kind::wav);
    }

    AudioFileFormatManager::~AudioFileFormatManager()
    {
        // Built-in instances go in reverse order of declaration, then the extra formats,
        // then the registries with their own instances.
        rexFormat.reset();
        mp3EncoderFormat.reset();
        flacFormat.reset();
        oggFormat.reset();
        mp3ReaderFormat.reset();
        windowsMediaFormat.reset();
        floatFormat.reset();
        aiffFormat.reset();
        wavFormat.reset();
        extraFormats.clear();
    }

    //==============================================================================
    juce::AudioFormat* AudioFileFormatManager::findFormatForFile (const juce::File& file) const
    {
        for (auto* format : allFormats)
            if (format->canHandleFile (file))
                return format;

        return nullptr;
    }

    juce::AudioFormat* AudioFileFormatManager::findFormatByName (const juce::String& formatName) const
    {
        for (auto* format : allFormats)
            if (format->getFormatName() == formatName)
                return format;

        return wavFormat.get();
    }

    juce::Result AudioFileFormatManager::checkFileCanBeRead (const juce::File& file)
    {
        auto fail = [&file] (const juce::String& text)
        {
            return juce::Result::fail (text.replace ("XFNX", file.getFullPathName()));
        };

        if (! file.existsAsFile())
            return fail (TRANS ("The file \"XFNX\" doesn't exist"));

        juce::String reason;
        bool anyFormat = false;

        for (auto* format : readFormatManager)
        {
            if (! format->canHandleFile (file))
                continue;

            anyFormat = true;
            auto in = std::make_unique<juce::FileInputStream> (file);

            if (! in->openedOk())
                return fail (TRANS ("The file \"XFNX\" couldn't be opened"));

            if (auto* checked = dynamic_cast<CheckedAudioFormat*> (format))
            {
                const auto check = checked->checkStream (*in);

                if (check.failed())
                {
                    if (reason.isEmpty())
                        reason = check.getErrorMessage();

                    continue;
                }

                in->setPosition (0);
            }

            if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor (in.release(), true) })
                return juce::Result::ok();

            if (reason.isEmpty())
            {
                // Format names such as "Ogg-Vorbis file" end in the word the text adds.
                auto name = format->getFormatName();
                reason = CheckedAudioFormat::describeDamage (name.endsWith (" file") ? name.dropLastCharacters (5) : name);
            }
        }

        if (! anyFormat)
            return fail (TRANS ("The file \"XFNX\" is not in an audio format that can be read"));

        return fail (TRANS ("Couldn't read the file \"XFNX\"") + ": " + reason);
    }

    void AudioFileFormatManager::addFormat (const std::function<juce::AudioFormat*()>& createFormatInstance)
    {
        std::unique_ptr<juce::AudioFormat> listed (createFormatInstance());

        if (listed == nullptr)
        {
            jassertfalse;
            return;
        }

        auto* format = extraFormats.add (listed.release());
        readableFormats.add (format);
        allFormats.add (format);

        registerFormat (readFormatManager, std::unique_ptr<juce::AudioFormat> (createFormatInstance()), false);
        registerFormat (memoryMappedFormatManager, std::unique_ptr<juce::AudioFormat> (createFormatInstance()), false);
    }

    //==============================================================================
    juce::File AudioFileFormatManager::getMp3EncoderPath()
    {
        auto besideExecutable = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                    .getSiblingFile (getMp3EncoderFileName());

       #if ! JUCE_WINDOWS
        if (! besideExecutable.existsAsFile())
        {
            // Packaged systems install the encoder on the search path.
            for (auto folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
            {
                if (! juce::File::isAbsolutePath (folder))
                    continue;

                auto candidate = juce::File (folder).getChildFile (getMp3EncoderFileName());

                if (candidate.existsAsFile())
                    return candidate;
            }
        }
       #endif

        return besideExecutable;
    }

    bool AudioFileFormatManager::isMp3EncoderAvailable() const
    {
        auto path = getMp3EncoderPath();

        return path.getFullPathName().isNotEmpty()
            && path.exists()
            && path.getFileName().containsIgnoreCase ("lame");
    }

    void AudioFileFormatManager::checkForMp3Encoder()
    {
        if (mp3EncoderFormat != nullptr || ! isMp3EncoderAvailable())
            return;

        auto path = getMp3EncoderPath();
        juce::Logger::writeToLog ("LAME: using exe: " + path.getFullPathName());

        auto kept = std::make_unique<juce::LAMEEncoderAudioFormat> (path);
        auto writer = std::make_unique<juce::LAMEEncoderAudioFormat> (path);
        addMp3EncoderFormat (std::move (writer), std::move (kept));
    }

    void AudioFileFormatManager::addMp3EncoderFormat (std::unique_ptr<juce::AudioFormat> writerInstance,
                                                      std::unique_ptr<juce::AudioFormat> keptInstance)
    {
        if (mp3EncoderFormat != nullptr || writerInstance == nullptr || keptInstance == nullptr)
            return;

        mp3EncoderFormat = std::move (keptInstance);
        writableFormats.add (writerInstance.get());
        writeFormatManager.registerFormat (writerInstance.release(), false);
    }
}
