#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class TransportControl;

    /**
        The network tempo-sync object of one edit: lets the edit's tempo, bar phase and
        start and stop follow other programs on the local network.

        The network library it wraps is not available here, so for now it only holds
        the edit's transport and never joins a session.
    */
    class AbletonLink
    {
    public:
        explicit AbletonLink (TransportControl&);
        ~AbletonLink();

        TransportControl& transport;

    private:
        JUCE_DECLARE_NON_COPYABLE (AbletonLink)
    };
}
