#pragma once

#include "engine/model/export/RenderManager.h"
#include "tests/common/TestHelpers.h"

#include <optional>

namespace quellmark::testing
{
    /** Pumps the message loop until the job's end has been delivered to its listeners;
        returns whether it succeeded, or nothing when it didn't end in time. */
    inline std::optional<bool> waitForRenderJob (const engine::RenderManager::Job::Ptr& job, int timeoutMs = 30000)
    {
        struct ResultListener  : public engine::RenderManager::Job::Listener
        {
            void jobFinished (engine::RenderManager::Job&, bool ok) override    { result = ok; }
            std::optional<bool> result;
        };

        ResultListener listener;
        job->addListener (&listener);
        runDispatchLoopUntil ([&] { return listener.result.has_value(); }, timeoutMs);
        job->removeListener (&listener);
        return listener.result;
    }
}
