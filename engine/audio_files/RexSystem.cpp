#include "engine/audio_files/RexSystem.h"

namespace quellmark::engine
{
    RexSystem::RexSystem (std::unique_ptr<RexLibrary> libraryToUse)
        : library (std::move (libraryToUse))
    {
        jassert (library != nullptr);
        initialised = checkResult (library->initialise());
    }

    RexSystem::~RexSystem()
    {
        if (initialised)
            library->uninitialise();
    }

    RexSystem& RexSystem::getInstance()
    {
        static RexSystem instance (createPlatformRexLibrary());
        return instance;
    }

    bool RexSystem::checkResult (std::int32_t resultCode)
    {
        if (resultCode == RexLibrary::noError)
            return true;

        juce::Logger::writeToLog ("*** ERROR: REX (Code " + juce::String (resultCode) + "): " + getErrorText (resultCode));
        return false;
    }

    juce::String RexSystem::getErrorText (std::int32_t resultCode)
    {
        switch (resultCode)
        {
            case RexLibrary::operationAborted:          return "Operation aborted by user";
            case RexLibrary::noCreatorInfoAvailable:    return "No creator info available";
            case RexLibrary::outOfMemory:               return "Out of Memory";
            case RexLibrary::fileCorrupt:               return "File is corrupt";
            case RexLibrary::fileTooNew:                return "REX2 file is too new";
            case RexLibrary::zeroLoopLength:            return "File has a zero length for the loop";
            case RexLibrary::notInitialised:            return "DLL Not Initialized";
            case RexLibrary::alreadyInitialised:        return "DLL Already Initialized";
            case RexLibrary::invalidHandle:             return "Invalid handle";
            case RexLibrary::invalidSize:               return "Invalid size";
            case RexLibrary::invalidArgument:           return "Invalid argument";
            case RexLibrary::invalidSlice:              return "Invalid slice";
            case RexLibrary::invalidSampleRate:         return "Invalid sample rate";
            case RexLibrary::bufferTooSmall:            return "Buffer too small";
            case RexLibrary::isBeingPreviewed:          return "Is being previewed";
            case RexLibrary::notBeingPreviewed:         return "Not being previewed";
            case RexLibrary::invalidTempo:              return "Invalid tempo";
            default:                                    return "Undefined";
        }
    }
}
