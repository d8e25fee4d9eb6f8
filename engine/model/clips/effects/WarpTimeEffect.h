#pragma once

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/WarpTimeManager.h"
#include "engine/model/clips/effects/BlockBasedRenderJob.h"
#include "engine/model/clips/effects/ClipEffect.h"
#include "engine/model/edit/Edit.h"

#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Re-times the audio by warp markers through the time stretcher. The markers are
        kept under the effect's own EFFECT tree by its own WarpTimeManager, which
        follows the effect's input file.
    */
    class WarpTimeEffect  : public ClipEffect
    {
    public:
        WarpTimeEffect (const juce::ValueTree&, ClipEffects&);
        ~WarpTimeEffect() override;

        ClipEffectRenderJob::Ptr createRenderJob (const AudioFile& source, double sourceLengthSeconds) override;

        /** Points the warp-time manager at the effect's current input file. */
        void inputFileChanged() override;

        /** The warp markers' hash. */
        juce::int64 getOwnSettingsHash() const override;

        WarpTimeManager& getWarpTimeManager() const noexcept        { return *warpTimeManager; }

        /** Called once the edit has finished loading. */
        void editFinishedLoading();

    private:
        WarpTimeManager::Ptr warpTimeManager;
        std::unique_ptr<Edit::LoadFinishedCallback<WarpTimeEffect>> loadFinishedCallback;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarpTimeEffect)
    };

    //==============================================================================
    /**
        Renders the warped source in one go: builds the clip's segment list from the
        effect's markers and stretches every segment into the writer.

        A render that fails leaves no file under the destination's name and reports
        failure, so the chain stops rather than passing on unwarped audio.
    */
    class WarpTimeEffectRenderJob  : public BlockBasedRenderJob
    {
    public:
        /** Call on the message thread. */
        WarpTimeEffectRenderJob (Engine&, const AudioFile& destination, const AudioFile& source,
                                 juce::int64 blockSize, double sourceLengthSeconds,
                                 AudioClipBase&, WarpTimeManager&);
        ~WarpTimeEffectRenderJob() override;

        bool renderNextBlock() override;
        bool completeRender() override;

        const AudioClipBase::ProxyRenderingInfo& getRenderingInfo() const noexcept  { return *renderingInfo; }

    private:
        // Counted, so that a clip deleted while the job runs stays alive until it ends.
        juce::ReferenceCountedObjectPtr<AudioClipBase> clip;
        WarpTimeManager::Ptr warpTimeManager;
        std::unique_ptr<AudioClipBase::ProxyRenderingInfo> renderingInfo;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarpTimeEffectRenderJob)
    };
}
