#include "engine/plugins/internal/ScopedSoloSuspender.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"

namespace quellmark::engine
{
    ScopedSoloSuspender::ScopedSoloSuspender (Edit& edit)
    {
        for (auto* t : getAllTracks (edit))
        {
            if (t->isSolo (false))
                soloed.add (t);

            if (t->isSoloIsolate (false))
                isolated.add (t);
        }

        for (auto* t : soloed)
            t->setSolo (false);

        for (auto* t : isolated)
            t->setSoloIsolate (false);
    }

    ScopedSoloSuspender::~ScopedSoloSuspender()
    {
        for (auto* t : soloed)
            t->setSolo (true);

        for (auto* t : isolated)
            t->setSoloIsolate (true);
    }
}
