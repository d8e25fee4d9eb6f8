// The engine's own raw float files, opened as the engine opens them: stream and memory-mapped readers.
#include "fuzz/common/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    quellmark::fuzzing::readAudioFile (".qmkaudio", data, size);
    return 0;
}
