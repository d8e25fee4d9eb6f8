#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quellmark::engine
{
    /** One ready-made program set among the program's resources: its entry name in
        the patch-name archive and its program-set file text. */
    struct PatchNameResource
    {
        const char* fileName;
        const char* text;
    };

    const std::vector<PatchNameResource>& getPatchNameResources();

    /** The patch-name archive as written to disk: a zip of every resource above,
        deflated, at the top level. Built once. */
    const juce::MemoryBlock& getPatchNamesArchiveData();
}
