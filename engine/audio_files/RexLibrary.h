#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /**
        The calls the engine makes into the REX loop decoder, one method per call of
        the decoder's published interface. Every call returns one of the result codes
        below; the REX format makes all calls under the RexSystem's lock.

        The platform's decoder comes from createPlatformRexLibrary(); tests and other
        decoders can be handed to a RexSystem of their own.
    */
    class RexLibrary
    {
    public:
        virtual ~RexLibrary() = default;

        /** The decoder's result codes that the engine names; any other is undefined. */
        enum Result : std::int32_t
        {
            noError                 = 1,
            operationAborted        = 2,
            noCreatorInfoAvailable  = 3,
            outOfMemory             = 105,
            fileCorrupt             = 106,
            fileTooNew              = 107,
            zeroLoopLength          = 108,
            notInitialised          = 200,
            alreadyInitialised      = 201,
            invalidHandle           = 202,
            invalidSize             = 203,
            invalidArgument         = 204,
            invalidSlice            = 205,
            invalidSampleRate       = 206,
            bufferTooSmall          = 207,
            isBeingPreviewed        = 208,
            notBeingPreviewed       = 209,
            invalidTempo            = 210
        };

        /** The loop's facts. The decoder is asked with the size of this structure. */
        struct Info
        {
            std::int32_t numChannels = 0;
            std::int32_t sampleRate = 0;
            std::int32_t numSlices = 0;
            std::int32_t tempo = 0;             // thousandths of a beat per minute
            std::int32_t ppqLength = 0;         // in ticks of ppqTicksPerQuarterNote
            std::int32_t timeSigNumerator = 0;
            std::int32_t timeSigDenominator = 0;
            std::int32_t bitDepth = 0;
            std::int32_t reserved = 0;          // unused; keeps the size the decoder expects
        };

        /** One slice's place and length. The decoder is asked with the size of this structure. */
        struct SliceInfo
        {
            std::int32_t ppqPosition = 0;
            std::int32_t sampleLength = 0;
        };

        static constexpr int infoSize = 36;
        static constexpr int sliceInfoSize = 8;
        static constexpr int ppqTicksPerQuarterNote = 15360;

        using Handle = void*;

        virtual std::int32_t initialise() = 0;
        virtual void uninitialise() = 0;

        /** Makes a handle for a whole file held in memory (no progress callback). */
        virtual std::int32_t create (Handle& handle, const void* fileData, std::int32_t fileSize) = 0;
        virtual void deleteHandle (Handle& handle) = 0;

        virtual std::int32_t getInfo (Handle, std::int32_t infoStructSize, Info&) = 0;
        virtual std::int32_t setOutputSampleRate (Handle, std::int32_t sampleRate) = 0;
        virtual std::int32_t getSliceInfo (Handle, std::int32_t sliceIndex, std::int32_t sliceInfoStructSize, SliceInfo&) = 0;

        /** Renders one slice's frames into one float buffer per channel of the loop. */
        virtual std::int32_t renderSlice (Handle, std::int32_t sliceIndex, std::int32_t numFrames, float* const* outputs) = 0;
    };

    static_assert (sizeof (RexLibrary::Info) == RexLibrary::infoSize);
    static_assert (sizeof (RexLibrary::SliceInfo) == RexLibrary::sliceInfoSize);

    /** This platform's REX decoder. No decoder is available here: its initialisation
        fails, so every REX file reads as unreadable. */
    std::unique_ptr<RexLibrary> createPlatformRexLibrary();
}
