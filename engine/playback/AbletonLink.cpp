#include "engine/playback/AbletonLink.h"

namespace quellmark::engine
{
    AbletonLink::AbletonLink (TransportControl& t)
        : transport (t)
    {
    }

    AbletonLink::~AbletonLink() = default;
}
