#pragma once

namespace quellmark::engine
{
    /** Marks a component inside a track item that takes mouse clicks itself, so that
        the arrangement lets clicks through to it instead of handling them. */
    class TransparentToMouseInTrackItemComp
    {
    public:
        virtual ~TransparentToMouseInTrackItemComp() = default;
    };
}
