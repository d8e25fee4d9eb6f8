#pragma once

#include "engine/model/export/RenderManager.h"
#include "engine/timestretch/TimeStretcher.h"
#include "engine/utilities/Time.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace quellmark::engine
{
    class AudioClipBase;
    class AudioFileWriter;

    //==============================================================================
    /**
        Writes the time-warped copy of a clip's source that a clip with warp markers
        plays: each stretch between two markers of the source is stretched to the
        length between their warp times.

        Everything the render needs of the clip is taken when the job is made, so the
        render never touches the clip from its thread. The copy is written beside the
        destination under a temporary name and moved into place only when it is
        complete: a failed or stopped render leaves nothing under the destination's name
        and reports failure.
    */
    class WarpTimeRenderJob  : public RenderManager::Job
    {
    public:
        /** Call on the message thread. */
        WarpTimeRenderJob (AudioClipBase&, const juce::File& source, const AudioFile& destination);
        ~WarpTimeRenderJob() override;

        //==============================================================================
        /** What the render needs of the clip and its warp markers. */
        struct RenderingInfo
        {
            struct Marker
            {
                TimePosition sourceTime, warpTime;
            };

            /** The stretch mode used for a clip's stored one: clips that don't stretch
                (0) or leave it to Melodyne (5) are warped with Elastique Pro. */
            static TimeStretcher::Mode getModeToUse (int storedMode) noexcept;

            /** Renders the warped audio of the range from the source into the writer, in
                blocks of 1024 samples at the source's rate, setting the progress to the
                share of blocks written. False when the job was asked to stop, the
                stretcher could not run or a write failed. */
            bool render (juce::AudioFormatReader& source, AudioFileWriter&,
                         juce::ThreadPoolJob* stopCheck, std::atomic<float>& progress) const;

            /** In warp-time order. */
            std::vector<Marker> markers;
            TimeRange timeRange;
            double speedRatio = 1.0;
            TimeStretcher::Mode mode = TimeStretcher::elastiquePro;
            TimeStretcher::ElastiqueProOptions options;
        };

        const AudioFile sourceFile;

        /** Null when the clip had no warp markers to render from. */
        const RenderingInfo* getRenderingInfo() const noexcept      { return renderingInfo.get(); }

    protected:
        bool setUpRender() override                 { return true; }
        bool renderNextBlock() override;
        bool completeRender() override              { return completed; }

    private:
        std::unique_ptr<RenderingInfo> renderingInfo;
        bool completed = false;

        bool renderToFile (const juce::File&);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarpTimeRenderJob)
    };
}
