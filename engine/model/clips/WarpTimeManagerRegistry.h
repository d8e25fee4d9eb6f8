#pragma once

#include "engine/model/clips/LiveManagerRegistry.h"

namespace quellmark::engine
{
    class WarpTimeManager;

    /** The engine's list of live warp-time managers. */
    class WarpTimeManagerRegistry  : public LiveManagerRegistry<WarpTimeManager>
    {
    };
}
