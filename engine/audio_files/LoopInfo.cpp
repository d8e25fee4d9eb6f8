#include "engine/audio_files/LoopInfo.h"

#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "utilities/XmlParsing.h"

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        const char* const loopInfoXmlKey = "quellmark loop info";

        int noteNameToRootNote (const juce::String& name)
        {
            static const char* const sharpNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
            static const char* const flatNames[]  = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

            for (int i = 0; i < 12; ++i)
                if (name == sharpNames[i] || name == flatNames[i])
                    return 60 + i;

            return 60;
        }
    }

    //==============================================================================
    LoopInfo::LoopInfo (Engine& e)
        : engine (e), state (IDs::LOOPINFO)
    {
        initialiseMissingProps();
    }

    LoopInfo::LoopInfo (Engine& e, const juce::ValueTree& v, juce::UndoManager* um)
        : engine (e), state (v), undoManager (um), isInTree (v.getParent().isValid())
    {
        jassert (! state.isValid() || state.hasType (IDs::LOOPINFO));
        initialiseMissingProps();
    }

    LoopInfo::LoopInfo (Engine& e, const juce::File& file)
        : engine (e), state (IDs::LOOPINFO)
    {
        auto* format = engine.getAudioFileFormatManager().findFormatForFile (file);

        if (format == nullptr)
            return;

        auto in = std::make_unique<juce::FileInputStream> (file);

        if (! in->openedOk())
            return;

        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (in.release(), true));

        if (reader != nullptr)
            readLoopData (reader.get(), format);
    }

    LoopInfo::LoopInfo (Engine& e, const juce::AudioFormatReader* reader, const juce::AudioFormat* format)
        : engine (e), state (IDs::LOOPINFO)
    {
        readLoopData (reader, format);
    }

    LoopInfo::LoopInfo (const LoopInfo& other)
        : engine (other.engine)
    {
        const juce::ScopedLock sl (other.lock);
        state = other.state.createCopy();
    }

    LoopInfo& LoopInfo::operator= (const LoopInfo& other)
    {
        if (this != &other)
        {
            juce::ValueTree source;

            {
                const juce::ScopedLock sl (other.lock);
                source = other.state.createCopy();
            }

            const juce::ScopedLock sl (lock);
            copyStateFrom (source);
        }

        return *this;
    }

    LoopInfo::~LoopInfo() = default;

    void LoopInfo::copyStateFrom (const juce::ValueTree& source)
    {
        if (state.getParent().isValid())
        {
            state.copyPropertiesFrom (source, undoManager);
            state.removeAllChildren (undoManager);

            for (const auto& child : source)
                state.appendChild (child.createCopy(), undoManager);
        }
        else
        {
            state = source.createCopy();
        }
    }

    //==============================================================================
    juce::var LoopInfo::getProp (const juce::Identifier& id) const
    {
        const juce::ScopedLock sl (lock);
        return state.getProperty (id);
    }

    double LoopInfo::getNumBeats() const            { return static_cast<double> (getProp (IDs::numBeats)); }
    int LoopInfo::getDenominator() const            { return static_cast<int> (getProp (IDs::denominator)); }
    int LoopInfo::getNumerator() const              { return static_cast<int> (getProp (IDs::numerator)); }
    bool LoopInfo::isOneShot() const                { return static_cast<bool> (getProp (IDs::oneShot)); }
    double LoopInfo::getBpm() const                 { return static_cast<double> (getProp (IDs::bpm)); }
    int LoopInfo::getRootNote() const               { return static_cast<int> (getProp (IDs::rootNote)); }
    juce::int64 LoopInfo::getInMarker() const       { return static_cast<juce::int64> (getProp (IDs::inMarker)); }
    juce::int64 LoopInfo::getOutMarker() const      { return static_cast<juce::int64> (getProp (IDs::outMarker)); }

    bool LoopInfo::isLoopable() const
    {
        const juce::ScopedLock sl (lock);
        return ! isOneShot() && getNumBeats() > 0 && getDenominator() > 0 && getNumerator() > 0;
    }

    double LoopInfo::getBeatsPerSecond (const AudioFileInfo& info) const
    {
        const juce::ScopedLock sl (lock);

        if (info.sampleRate != 0.0)
        {
            auto end = getOutMarker();

            if (end == -1 || end > info.lengthInSamples)
                end = info.lengthInSamples;

            if (end > 0)
            {
                const auto seconds = (double) (end - getInMarker()) / info.sampleRate;

                if (seconds > 0)
                    return getNumBeats() / seconds;
            }
        }

        return 2.0;
    }

    void LoopInfo::setBpm (double newBpm, const AudioFileInfo& info)
    {
        const juce::ScopedLock sl (lock);

        if (info.sampleRate == 0.0 || newBpm < 30.0 || newBpm > 1000.0)
            return;

        const auto currentBpm = getBeatsPerSecond (info) * 60.0;

        if (currentBpm != 0.0)
        {
            if (newBpm != currentBpm)
                setDoubleProperty (IDs::numBeats, juce::jmax (1.0, getNumBeats() * newBpm / currentBpm));
        }
        else
        {
            const auto seconds = info.sampleRate > 0 ? (double) info.lengthInSamples / info.sampleRate : 0.0;
            setDoubleProperty (IDs::numBeats, seconds / 60.0 * newBpm);
        }
    }

    void LoopInfo::setIntProperty (const juce::Identifier& id, int value)
    {
        setStateProperty (id, value);
    }

    void LoopInfo::setDoubleProperty (const juce::Identifier& id, double value)
    {
        setStateProperty (id, value);
    }

    void LoopInfo::setInt64Property (const juce::Identifier& id, juce::int64 value)
    {
        setStateProperty (id, value);
    }

    void LoopInfo::setOneShot (bool shouldBeOneShot)
    {
        setStateProperty (IDs::oneShot, shouldBeOneShot);
    }

    void LoopInfo::setStateProperty (const juce::Identifier& id, const juce::var& value)
    {
        const juce::ScopedLock sl (lock);
        makeStateUnique();

        if (state.isValid())
            state.setProperty (id, value, undoManager);
    }

    //==============================================================================
    juce::ValueTree LoopInfo::getLoopPointTree (int index) const
    {
        return state.getChildWithName (IDs::LOOPPOINTS).getChild (index);
    }

    int LoopInfo::getNumLoopPoints() const
    {
        const juce::ScopedLock sl (lock);
        return state.getChildWithName (IDs::LOOPPOINTS).getNumChildren();
    }

    LoopInfo::LoopPoint LoopInfo::getLoopPoint (int index) const
    {
        const juce::ScopedLock sl (lock);
        auto point = getLoopPointTree (index);

        if (! point.isValid())
            return {};

        return { static_cast<juce::int64> (point[IDs::value]), static_cast<int> (point[IDs::type]) };
    }

    void LoopInfo::addLoopPoint (juce::int64 position, int type)
    {
        const juce::ScopedLock sl (lock);
        makeStateUnique();

        if (! state.isValid())
            return;

        auto points = state.getChildWithName (IDs::LOOPPOINTS);

        if (! points.isValid())
        {
            points = juce::ValueTree (IDs::LOOPPOINTS);
            state.appendChild (points, undoManager);
        }

        points.appendChild (createLoopPointState (position, type), nullptr);
    }

    juce::ValueTree LoopInfo::createLoopPointState (juce::int64 position, int type)
    {
        juce::ValueTree point (IDs::LOOPPOINT);
        point.setProperty (IDs::value, position, nullptr);
        point.setProperty (IDs::type, type, nullptr);
        return point;
    }

    void LoopInfo::changeLoopPoint (int index, juce::int64 position, int type)
    {
        const juce::ScopedLock sl (lock);
        makeStateUnique();

        auto point = getLoopPointTree (index);

        if (point.isValid())
        {
            point.setProperty (IDs::value, position, undoManager);
            point.setProperty (IDs::type, type, undoManager);
        }
    }

    void LoopInfo::deleteLoopPoint (int index)
    {
        const juce::ScopedLock sl (lock);
        makeStateUnique();

        auto points = state.getChildWithName (IDs::LOOPPOINTS);

        if (! points.isValid())
            return;

        points.removeChild (index, undoManager);

        if (points.getNumChildren() == 0)
            state.removeChild (points, undoManager);
    }

    int LoopInfo::getNumTags() const
    {
        const juce::ScopedLock sl (lock);
        return state.getChildWithName (IDs::TAGS).getNumChildren();
    }

    juce::String LoopInfo::getTag (int index) const
    {
        const juce::ScopedLock sl (lock);
        return state.getChildWithName (IDs::TAGS).getChild (index)[IDs::name].toString();
    }

    void LoopInfo::addTag (const juce::String& tag)
    {
        const juce::ScopedLock sl (lock);
        makeStateUnique();

        auto tags = state.getChildWithName (IDs::TAGS);

        if (! tags.isValid())
        {
            tags = juce::ValueTree (IDs::TAGS);
            state.appendChild (tags, undoManager);
        }

        juce::ValueTree t (IDs::TAG);
        t.setProperty (IDs::name, tag, nullptr);
        tags.appendChild (t, undoManager);
    }

    void LoopInfo::addTags (const juce::StringArray& tags)
    {
        const juce::ScopedLock sl (lock);

        for (const auto& t : tags)
            addTag (t);
    }

    //==============================================================================
    void LoopInfo::initialiseMissingProps()
    {
        const juce::ScopedLock sl (lock);

        if (! state.isValid())
            return;

        auto setDefault = [this] (const juce::Identifier& id, const juce::var& value)
        {
            if (! state.hasProperty (id))
                state.setProperty (id, value, undoManager);
        };

        setDefault (IDs::numBeats, 0.0);
        setDefault (IDs::denominator, 0);
        setDefault (IDs::numerator, 0);
        setDefault (IDs::oneShot, false);
        setDefault (IDs::bpm, 0);
        setDefault (IDs::rootNote, -1);
        setDefault (IDs::inMarker, (juce::int64) 0);
        setDefault (IDs::outMarker, (juce::int64) -1);
    }

    void LoopInfo::makeStateUnique()
    {
        const juce::ScopedLock sl (lock);

        if (state.getReferenceCount() <= 1)
            return;

        if (isInTree)
        {
            auto parent = state.getParent();
            auto copy = state.createCopy();

            if (parent.isValid())
            {
                const auto index = parent.indexOf (state);
                parent.removeChild (state, undoManager);
                state = copy;
                parent.addChild (state, index, undoManager);
            }
            else
            {
                state = copy;
            }
        }
        else
        {
            state = state.createCopy();
        }
    }

    //==============================================================================
    void LoopInfo::readLoopData (const juce::AudioFormatReader* reader, const juce::AudioFormat* format)
    {
        if (reader == nullptr || format == nullptr)
            return;

        const juce::ScopedLock sl (lock);

        auto& formats = engine.getAudioFileFormatManager();

        auto isFormat = [format] (const juce::AudioFormat* f)
        {
            return f != nullptr && (f == format || f->getFormatName() == format->getFormatName());
        };

        const auto& metadata = reader->metadataValues;
        auto meta = [&metadata] (const char* key) { return metadata[key]; };

        const auto seconds = reader->sampleRate > 0 ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
        auto beatsToBpm = [seconds] (double beats) { return seconds > 0 ? beats * 60.0 / seconds : 0.0; };

        auto set = [this] (const juce::Identifier& id, const juce::var& value) { state.setProperty (id, value, nullptr); };

        auto readXmlCopy = [&]
        {
            auto xmlText = meta (loopInfoXmlKey);

            if (xmlText.isEmpty())
                return false;

            if (auto xml = quellmark_utilities::parseXmlText (xmlText))
            {
                auto tree = juce::ValueTree::fromXml (*xml);

                if (tree.isValid())
                    copyStateFrom (tree);
            }

            return true;
        };

        auto readAcid = [&]
        {
            set (IDs::rootNote, meta (juce::WavAudioFormat::acidRootSet) == "1" ? meta (juce::WavAudioFormat::acidRootNote).getIntValue() : -1);
            const auto beats = meta (juce::WavAudioFormat::acidBeats).getDoubleValue();
            set (IDs::numBeats, beats);
            set (IDs::oneShot, meta (juce::WavAudioFormat::acidOneShot) == "1");
            set (IDs::denominator, meta (juce::WavAudioFormat::acidDenominator).getIntValue());
            set (IDs::numerator, meta (juce::WavAudioFormat::acidNumerator).getIntValue());
            set (IDs::bpm, beatsToBpm (beats));
        };

        auto splitTexts = [] (const juce::String& text)
        {
            auto items = juce::StringArray::fromTokens (text, ";", {});
            return items;
        };

        auto removeBlank = [] (juce::StringArray& items)
        {
            for (int i = items.size(); --i >= 0;)
                if (items[i].trim().isEmpty())
                    items.remove (i);
        };

        if (isFormat (formats.getRexFormat()))
        {
            set (IDs::denominator, meta ("rex denominator").getIntValue());
            set (IDs::numerator, meta ("rex numerator").getIntValue());
            const auto tempo = meta ("rex tempo").getDoubleValue();
            set (IDs::bpm, tempo);
            set (IDs::numBeats, seconds / 60.0 * tempo);

            auto points = splitTexts (meta ("rex beat points"));
            removeBlank (points);

            for (const auto& p : points)
                addLoopPoint (p.getLargeIntValue(), fromFileOrManual);
        }
        else if (isFormat (formats.getAiffFormat()))
        {
            set (IDs::rootNote, meta (juce::AiffAudioFormat::appleRootSet) == "1" ? meta (juce::AiffAudioFormat::appleRootNote).getIntValue() : -1);
            set (IDs::oneShot, meta (juce::AiffAudioFormat::appleOneShot) == "1");
            set (IDs::denominator, meta (juce::AiffAudioFormat::appleDenominator).getIntValue());
            set (IDs::numerator, meta (juce::AiffAudioFormat::appleNumerator).getIntValue());
            const auto beats = meta (juce::AiffAudioFormat::appleBeats).getDoubleValue();
            set (IDs::numBeats, beats);
            set (IDs::bpm, beatsToBpm (beats));

            auto tags = splitTexts (meta (juce::AiffAudioFormat::appleTag));
            tags.add (meta (juce::AiffAudioFormat::appleKey));
            removeBlank (tags);
            addTags (tags);
        }
        else if (isFormat (formats.getWavFormat()))
        {
            if (! readXmlCopy())
                readAcid();
        }
        else if (isFormat (formats.getWindowsMediaFormat()))
        {
            if (! readXmlCopy())
            {
                const auto tempoText = meta ("tempo");
                const auto tempo = tempoText.getDoubleValue();
                set (IDs::bpm, tempo);

                if (tempoText.isNotEmpty())
                    set (IDs::numBeats, seconds / 60.0 * tempo);

                const auto beatCount = meta ("beat count");

                if (beatCount.isNotEmpty() && tempo == 0.0)
                {
                    const auto beats = beatCount.getIntValue();
                    set (IDs::bpm, beatsToBpm (beats));
                    set (IDs::numBeats, beats);
                }

                const auto timeSig = meta ("time signature");

                if (timeSig.isNotEmpty())
                {
                    if (timeSig.containsChar ('/'))
                    {
                        set (IDs::numerator, timeSig.upToFirstOccurrenceOf ("/", false, false).getIntValue());
                        set (IDs::denominator, timeSig.fromFirstOccurrenceOf ("/", false, false).getIntValue());
                    }
                    else
                    {
                        set (IDs::numerator, timeSig.getIntValue());
                        set (IDs::denominator, 0);
                    }
                }

                const auto key = meta ("key signature");

                if (key.isNotEmpty())
                {
                    const auto second = key[1];
                    const auto noteName = key.substring (0, (second == '#' || second == 'b') ? 2 : 1);
                    set (IDs::rootNote, noteNameToRootNote (noteName));
                    addTag (key.getLastCharacter() == 'm' ? "minor" : "major");
                }
            }
        }
        else if (metadata.containsKey (juce::WavAudioFormat::acidBeats)
                  || metadata.containsKey (juce::WavAudioFormat::acidNumerator))
        {
            readAcid();
        }

        initialiseMissingProps();
    }
}
