#include "engine/model/clips/effects/WarpTimeEffect.h"

#include "engine/model/clips/AudioSegmentList.h"
#include "engine/model/clips/WarpTimeRenderJob.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr juce::int64 warpTimeBlockSize = 1024;
    }

    WarpTimeEffect::WarpTimeEffect (const juce::ValueTree& v, ClipEffects& owner)
        : ClipEffect (v, owner)
    {
        warpTimeManager = new WarpTimeManager (edit, AudioFile (edit.engine), state);

        // The input file may be an earlier effect's output that the loading edit
        // hasn't named yet.
        loadFinishedCallback = std::make_unique<Edit::LoadFinishedCallback<WarpTimeEffect>> (*this, edit);
    }

    WarpTimeEffect::~WarpTimeEffect()
    {
        loadFinishedCallback.reset();
    }

    void WarpTimeEffect::editFinishedLoading()
    {
        // Timers may be deleted from their own callback once it has stopped them.
        loadFinishedCallback.reset();
        inputFileChanged();
    }

    ClipEffect::ClipEffectRenderJob::Ptr WarpTimeEffect::createRenderJob (const AudioFile& source, double sourceLengthSeconds)
    {
        return new WarpTimeEffectRenderJob (edit.engine, getOutputFile(), source, warpTimeBlockSize,
                                            sourceLengthSeconds, getClip(), *warpTimeManager);
    }

    void WarpTimeEffect::inputFileChanged()
    {
        warpTimeManager->setSourceFile (getInputFile());
    }

    juce::int64 WarpTimeEffect::getOwnSettingsHash() const
    {
        return warpTimeManager->getHash();
    }

    //==============================================================================
    WarpTimeEffectRenderJob::WarpTimeEffectRenderJob (Engine& e, const AudioFile& dest, const AudioFile& src,
                                                      juce::int64 blockSizeToUse, double sourceLengthSeconds,
                                                      AudioClipBase& c, WarpTimeManager& manager)
        : BlockBasedRenderJob (e, dest, src, blockSizeToUse, sourceLengthSeconds),
          clip (&c),
          warpTimeManager (&manager),
          renderingInfo (std::make_unique<AudioClipBase::ProxyRenderingInfo>())
    {
        JUCE_ASSERT_MESSAGE_THREAD

        renderingInfo->clipTime = TimeRange (TimePosition(), manager.getWarpEndMarkerTime());
        renderingInfo->speedRatio = 1.0;
        renderingInfo->mode = WarpTimeRenderJob::RenderingInfo::getModeToUse (clip->getStretchMode());
        renderingInfo->options = TimeStretcher::ElastiqueProOptions();
    }

    WarpTimeEffectRenderJob::~WarpTimeEffectRenderJob()
    {
        // The counts of the manager and the clip belong to the message thread; the job
        // usually ends on a render worker.
        if (! juce::MessageManager::existsAndIsCurrentThread())
            juce::MessageManager::callAsync ([m = std::move (warpTimeManager), c = std::move (clip)] {});
    }

    bool WarpTimeEffectRenderJob::renderNextBlock()
    {
        CRASH_TRACER

        if (isFinished())
            return true;

        const auto info = source.getInfo();
        renderingInfo->audioSegmentList = AudioSegmentList::create (*clip, *warpTimeManager, info, info.loopInfo);

        if (writer != nullptr && writer->isOpen()
             && renderingInfo->render (engine, source, *writer, nullptr, progress))
            markComplete();
        else
            markFailed();

        return true;
    }

    bool WarpTimeEffectRenderJob::completeRender()
    {
        if (BlockBasedRenderJob::completeRender())
            return true;

        // Unwarped or partial audio under the effect's name would be reused as if it
        // were the warped result.
        destination.deleteFile();
        return false;
    }
}
