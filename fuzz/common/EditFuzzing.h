#pragma once

#include <cstddef>
#include <cstdint>

namespace quellmark::fuzzing
{
    /** Reads the bytes as an edit file and, when they hold an edit, builds the edit for
        inspection (no playback, renders or hosted plugins), uses its tempo map and
        writes it back to XML, as opening and saving do. */
    void openEditFile (const uint8_t* data, size_t size);
}
