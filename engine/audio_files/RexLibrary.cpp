#include "engine/audio_files/RexLibrary.h"

namespace quellmark::engine
{
    namespace
    {
        // Stands in where no REX decoder is installed: it never initialises, and
        // every other call is refused in case one is made regardless.
        struct UnavailableRexLibrary  : public RexLibrary
        {
            std::int32_t initialise() override      { return notInitialised; }
            void uninitialise() override            {}

            std::int32_t create (Handle& handle, const void*, std::int32_t) override
            {
                handle = nullptr;
                return notInitialised;
            }

            void deleteHandle (Handle& handle) override                                     { handle = nullptr; }
            std::int32_t getInfo (Handle, std::int32_t, Info&) override                     { return notInitialised; }
            std::int32_t setOutputSampleRate (Handle, std::int32_t) override                { return notInitialised; }
            std::int32_t getSliceInfo (Handle, std::int32_t, std::int32_t, SliceInfo&) override { return notInitialised; }
            std::int32_t renderSlice (Handle, std::int32_t, std::int32_t, float* const*) override { return notInitialised; }
        };
    }

    std::unique_ptr<RexLibrary> createPlatformRexLibrary()
    {
        return std::make_unique<UnavailableRexLibrary>();
    }
}
