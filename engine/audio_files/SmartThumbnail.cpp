#include "engine/audio_files/SmartThumbnail.h"

#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioProxyGenerator.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/UIBehaviour.h"

namespace quellmark::engine
{
    SmartThumbnail::SmartThumbnail (Engine& e, const AudioFile& f, juce::Component& componentToRepaint, Edit* ed)
        : engine (e), file (f), edit (ed), component (componentToRepaint)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto& manager = engine.getAudioFileManager();
        thumbnail = engine.getUIBehaviour().createAudioThumbnail (samplesPerThumbnailSample,
                                                                  engine.getAudioFileFormatManager().getReadFormats(),
                                                                  manager.getAudioThumbnailCache());
        jassert (thumbnail != nullptr);

        // Loading waits for the first tick, so that a view can finish setting up first.
        startTimer (firstTickMs);
        manager.addSmartThumbnail (*this, *thumbnail);
    }

    SmartThumbnail::~SmartThumbnail()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        engine.getAudioFileManager().removeSmartThumbnail (*this);
        thumbnail->clear();
        masterReference.clear();
        thumbnail.reset();
    }

    //==============================================================================
    void SmartThumbnail::setNewFile (const AudioFile& newFile)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (newFile.getHash() == file.getHash())
            return;

        // Stops the background read first: the cache's storage hooks read the file from
        // that thread.
        thumbnail->clear();
        file = newFile;
        audioFileChanged();
        component.repaint();
    }

    void SmartThumbnail::audioFileChanged()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        wasGeneratingProxy = isGeneratingProxy();
        thumbnail->clear();

        if (! fileExists())
            thumbnailIsInvalid = true;
        else
            createReader();

        lastProgress = 0.0f;
        component.repaint();
        startTimer (pollIntervalMs);
    }

    void SmartThumbnail::releaseFile()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        thumbnail->clear();
        thumbnailIsInvalid = true;

        juce::MessageManager::callAsync ([ref = juce::WeakReference<SmartThumbnail> (this)]
        {
            if (auto* t = ref.get())
                t->startTimer (afterReleaseMs);
        });
    }

    bool SmartThumbnail::isGeneratingProxy() const
    {
        return engine.getAudioFileManager().getProxyGenerator().hasJobFor (file);
    }

    double SmartThumbnail::getProportionComplete() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto sampleRate = file.getSampleRate();

        if (sampleRate <= 0.0)
            return 0.0;

        const auto total = juce::roundToInt (thumbnail->getTotalLength() * sampleRate);
        const auto finished = (double) thumbnail->getNumSamplesFinished();
        return juce::jlimit (0.0, 1.0, finished / (total < 2 ? 1.0 : (double) total));
    }

    bool SmartThumbnail::fileExists() const
    {
        return ! file.isNull() && file.getFile().existsAsFile();
    }

    void SmartThumbnail::createReader()
    {
        if (! thumbnailGenerationEnabled.load())
        {
            thumbnailIsInvalid = true;
            return;
        }

        const auto key = AudioFileManager::getThumbnailKey (file.getHash(), AudioFileManager::getThumbnailKind (*thumbnail));
        thumbnail->setReader (engine.getAudioFileFormatManager().getReadFormats().createReaderFor (file.getFile()), key);
        thumbnailIsInvalid = false;
    }

    void SmartThumbnail::timerCallback()
    {
        if (getTimerInterval() == firstTickMs)
            audioFileChanged();

        const bool generating = isGeneratingProxy();

        if (generating != wasGeneratingProxy || (thumbnailIsInvalid && fileExists()))
        {
            wasGeneratingProxy = generating;

            if (generating)
            {
                thumbnailIsInvalid = true;
            }
            else
            {
                engine.getAudioFileManager().checkFileForChanges (file);
                createReader();
            }

            component.repaint();
        }

        float progress = 0.0f;

        if (generating)
        {
            progress = engine.getAudioFileManager().getProxyGenerator().getJobProgress (file);
        }
        else if (thumbnail->isFullyLoaded())
        {
            // Invalid data keeps the timer going, also while the file is missing, so
            // that the file is picked up once it appears.
            if (thumbnailIsInvalid)
                return;

            component.repaint();
            stopTimer();
            return;
        }
        else
        {
            progress = (float) getProportionComplete();
        }

        if (! juce::approximatelyEqual (progress, lastProgress))
        {
            lastProgress = progress;
            component.repaint();
        }
    }

    //==============================================================================
    void SmartThumbnail::clear()                                        { thumbnail->clear(); }
    bool SmartThumbnail::setSource (juce::InputSource* source)          { return thumbnail->setSource (source); }
    void SmartThumbnail::setReader (juce::AudioFormatReader* r, juce::int64 hash) { thumbnail->setReader (r, hash); }
    bool SmartThumbnail::loadFrom (juce::InputStream& in)               { return thumbnail->loadFrom (in); }
    void SmartThumbnail::saveTo (juce::OutputStream& out) const         { thumbnail->saveTo (out); }
    int SmartThumbnail::getNumChannels() const noexcept                 { return thumbnail->getNumChannels(); }
    double SmartThumbnail::getTotalLength() const noexcept              { return thumbnail->getTotalLength(); }
    bool SmartThumbnail::isFullyLoaded() const noexcept                 { return thumbnail->isFullyLoaded(); }
    juce::int64 SmartThumbnail::getNumSamplesFinished() const noexcept  { return thumbnail->getNumSamplesFinished(); }
    float SmartThumbnail::getApproximatePeak() const                    { return thumbnail->getApproximatePeak(); }
    juce::int64 SmartThumbnail::getHashCode() const                     { return thumbnail->getHashCode(); }

    void SmartThumbnail::drawChannel (juce::Graphics& g, const juce::Rectangle<int>& area, double startTime,
                                      double endTime, int channelNum, float verticalZoom)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        thumbnail->drawChannel (g, area, startTime, endTime, channelNum, verticalZoom);
    }

    void SmartThumbnail::drawChannels (juce::Graphics& g, const juce::Rectangle<int>& area, double startTime,
                                       double endTime, float verticalZoom)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        thumbnail->drawChannels (g, area, startTime, endTime, verticalZoom);
    }

    void SmartThumbnail::getApproximateMinMax (double startTime, double endTime, int channelIndex,
                                               float& minValue, float& maxValue) const noexcept
    {
        JUCE_ASSERT_MESSAGE_THREAD
        thumbnail->getApproximateMinMax (startTime, endTime, channelIndex, minValue, maxValue);
    }

    void SmartThumbnail::reset (int numChannels, double sampleRate, juce::int64 totalSamples)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        thumbnail->reset (numChannels, sampleRate, totalSamples);
    }

    void SmartThumbnail::addBlock (juce::int64 sampleNumberInSource, const juce::AudioBuffer<float>& newData,
                                   int startOffsetInBuffer, int numSamples)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        thumbnail->addBlock (sampleNumberInSource, newData, startOffsetInBuffer, numSamples);
    }
}
