#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include "engine/project/ProjectItemID.h"
#include "engine/timestretch/TimeStretcher.h"
#include "engine/utilities/ResamplingQuality.h"

// How engine values that JUCE cannot store by itself are written into trees.
// (Timecode formats are stored beside their type, AtomicWrapper values beside theirs.)
namespace juce
{
    /** A colour is stored as its 32-bit ARGB value in hexadecimal (opaque green is ff008000). */
    template <>
    struct VariantConverter<juce::Colour>
    {
        static juce::Colour fromVar (const var& v)     { return juce::Colour::fromString (v.toString()); }
        static var toVar (const juce::Colour& c)       { return c.toString(); }
    };

    /** Stored as its word, e.g. "sincBest". */
    template <>
    struct VariantConverter<quellmark::engine::ResamplingQuality>
    {
        static quellmark::engine::ResamplingQuality fromVar (const var& v)   { return quellmark::engine::getResamplingQualityFromWord (v.toString()); }
        static var toVar (quellmark::engine::ResamplingQuality q)            { return quellmark::engine::getResamplingQualityWord (q); }
    };

    /** Stored as "1/stereoMS/sync/formants/peakPitchOrder". */
    template <>
    struct VariantConverter<quellmark::engine::TimeStretcher::ElastiqueProOptions>
    {
        using Options = quellmark::engine::TimeStretcher::ElastiqueProOptions;

        static Options fromVar (const var& v)           { return Options (v.toString()); }
        static var toVar (const Options& o)             { return o.toString(); }
    };

    /** Stored as "project/item" in lower-case hexadecimal; unreadable text is the null id. */
    template <>
    struct VariantConverter<quellmark::engine::ProjectItemID>
    {
        static quellmark::engine::ProjectItemID fromVar (const var& v)       { return quellmark::engine::ProjectItemID::fromString (v.toString()); }
        static var toVar (const quellmark::engine::ProjectItemID& id)        { return id.toString(); }
    };
}
