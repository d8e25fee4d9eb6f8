#pragma once

#include "engine/model/clips/LiveManagerRegistry.h"

namespace quellmark::engine
{
    class CompManager;

    /** The engine's list of live comp managers. */
    class CompManagerRegistry  : public LiveManagerRegistry<CompManager>
    {
    };
}
