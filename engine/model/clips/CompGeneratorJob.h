#pragma once

#include "engine/audio_files/AudioProxyGenerator.h"
#include "engine/model/clips/CompRenderSnapshot.h"

#include <memory>

namespace quellmark::engine
{
    class WaveAudioClip;

    /** Renders a wave clip's current comp into its comp render file, on the background
        job pool. Works only from its snapshot, so the clip may change or go meanwhile. */
    class CompGeneratorJob  : public AudioProxyGenerator::GeneratorJob
    {
    public:
        CompGeneratorJob (WaveAudioClip&, const AudioFile& output);
        ~CompGeneratorJob() override;

        /** Renders into a "temp_comp_" file beside the output and moves it into place
            only when the render succeeded; the temporary file never stays behind. */
        bool render() override;

        /** Renders the comp into the file, in the format of the first take that exists;
            false when there is none, the file can't be written, a write fails or the
            job is stopped. */
        bool render (const AudioFile&);

        /** "temp_comp_" + a random number, with the output's extension, in its folder. */
        static juce::File createTempFileFor (const juce::File& output);

        const CompRenderSnapshot& getSnapshot() const noexcept     { return *snapshot; }

    private:
        Engine& engine;
        std::unique_ptr<CompRenderSnapshot> snapshot;

        JUCE_DECLARE_NON_COPYABLE (CompGeneratorJob)
    };
}
