#pragma once

#include "engine/audio_files/AudioProxyGenerator.h"
#include "engine/model/clips/AudioClipBase.h"

#include <memory>

namespace quellmark::engine
{
    class AudioFileWriter;

    /** Writes an audio clip's proxy: a plain copy of its source, or (time-stretched)
        the clip rendered segment by segment through a time stretcher. Everything it
        needs is copied from the clip when it is made, so it never touches the clip. */
    class ProxyGeneratorJob  : public AudioProxyGenerator::GeneratorJob
    {
    public:
        ProxyGeneratorJob (const AudioFile& source, const AudioFile& proxy,
                           AudioClipBase&, bool timeStretched);
        ~ProxyGeneratorJob() override;

        /** Renders into a temporary file next to the proxy and moves it into place only
            when the render succeeded, so that a failed or stopped render never leaves a
            file that looks finished. */
        bool render() override;

        /** Writes the audio into the given file; false on any failure or when stopped. */
        bool renderToWriter (const juce::File& tempFile);

        bool renderNormalSpeed (AudioFileWriter&);

        /** "temp_proxy_" + a random number, with the proxy's extension, in its folder. */
        static juce::File createTempFileFor (const juce::File& proxyFile);

    private:
        Engine& engine;
        const AudioFile source;
        std::unique_ptr<AudioClipBase::ProxyRenderingInfo> renderingInfo;

        JUCE_DECLARE_NON_COPYABLE (ProxyGeneratorJob)
    };
}
