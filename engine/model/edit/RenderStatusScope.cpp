#include "engine/model/edit/RenderStatusScope.h"

#include "engine/playback/TransportControl.h"

namespace quellmark::engine
{
    Edit::RenderStatusScope::RenderStatusScope (Edit& e, bool reallocate)
        : edit (e), reallocateAtEnd (reallocate)
    {
        ++edit.numRenders;
        edit.getTransport().releasePlaybackContext();
    }

    Edit::RenderStatusScope::~RenderStatusScope()
    {
        // Decide on the value of our own decrement, so that of two scopes ending at
        // once exactly one sees zero.
        const int rendersLeft = --edit.numRenders;
        jassert (rendersLeft >= 0);

        if (rendersLeft == 0 && reallocateAtEnd && ! edit.hasRole (Edit::roleNoLivePlayback))
            edit.getTransport().allocatePlaybackContext (false);
    }
}
