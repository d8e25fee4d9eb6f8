#pragma once

#include "engine/audio_files/RexLibrary.h"

namespace quellmark::engine
{
    //==============================================================================
    /**
        The one REX decoder of the process: initialised when made, uninitialised when
        destroyed, with the lock under which every call into it is made, so files
        decode one at a time whichever threads open them.
    */
    class RexSystem
    {
    public:
        /** Initialises the decoder; a failure is logged once, here. */
        explicit RexSystem (std::unique_ptr<RexLibrary>);
        ~RexSystem();

        /** The process's instance over the platform's decoder, made on first use
            (thread-safe) and destroyed at exit. */
        static RexSystem& getInstance();

        bool isInitialised() const noexcept     { return initialised; }
        RexLibrary& getLibrary() noexcept       { return *library; }

        /** Held around every call into the decoder. */
        juce::CriticalSection lock;

        /** True for the success code; otherwise logs "*** ERROR: REX (Code N): text" and returns false. */
        static bool checkResult (std::int32_t resultCode);

        /** The text of a result code, "Undefined" for a code the engine doesn't name. */
        static juce::String getErrorText (std::int32_t resultCode);

    private:
        std::unique_ptr<RexLibrary> library;
        bool initialised = false;

        JUCE_DECLARE_NON_COPYABLE (RexSystem)
    };
}
