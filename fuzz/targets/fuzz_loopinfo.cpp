// Loop metadata (ACID, sampler and cue chunks, AIFF markers and instrument data),
// read from WAV or AIFF files as the engine reads a loop's tempo, root and points.
#include "engine/audio_files/LoopInfo.h"
#include "fuzz/common/FuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const bool isAiff = size >= 4 && std::memcmp (data, "FORM", 4) == 0;
    auto file = quellmark::fuzzing::writeInputFile (data, size, isAiff ? ".aif" : ".wav");

    quellmark::engine::LoopInfo info (quellmark::fuzzing::getEngine(), file);
    info.getNumBeats();
    info.getBpm();
    info.getRootNote();
    info.isLoopable();

    for (int i = 0; i < info.getNumLoopPoints(); ++i)
        info.getLoopPoint (i);

    for (int i = 0; i < info.getNumTags(); ++i)
        info.getTag (i);

    return 0;
}
