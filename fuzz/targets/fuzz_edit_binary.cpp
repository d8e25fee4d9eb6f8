// Edit files (seeded with the binary form): read, built into an edit and written back.
#include "fuzz/common/EditFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    quellmark::fuzzing::openEditFile (data, size);
    return 0;
}
