#include "engine/model/edit/TimecodeDisplayFormat.h"
#include "engine/utilities/AtomicWrapper.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/ValueConverters.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    template <typename Type>
    Type read (const juce::var& stored)
    {
        return juce::VariantConverter<Type>::fromVar (stored);
    }

    template <typename Type>
    juce::var write (const Type& value)
    {
        return juce::VariantConverter<Type>::toVar (value);
    }
}

TEST (StoredValueTests, ResamplingQualityWords)
{
    const char* words[] = { "lagrange", "sincFast", "sincMedium", "sincBest" };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (write ((ResamplingQuality) i).toString(), words[i]);
        EXPECT_EQ ((int) read<ResamplingQuality> (words[i]), i);
    }

    EXPECT_EQ (write ((ResamplingQuality) 7).toString(), "lagrange");

    for (auto bad : { "SincBest", "", "sincbest", "3" })
        EXPECT_EQ (read<ResamplingQuality> (juce::String (bad)), ResamplingQuality::lagrange) << bad;
}

TEST (StoredValueTests, TimecodeFormatWords)
{
    const char* words[] = { "seconds", "beats", "fps24", "fps25", "fps30" };

    for (int i = 0; i < 5; ++i)
    {
        const TimecodeDisplayFormat format { (TimecodeType) i };
        EXPECT_EQ (write (format).toString(), words[i]);
        EXPECT_EQ (read<TimecodeDisplayFormat> (write (format)), format);
    }

    EXPECT_EQ (write (TimecodeDisplayFormat { (TimecodeType) 9 }).toString(), "seconds");

    for (auto bad : { "fps29", "", "Beats", "1" })
        EXPECT_EQ (read<TimecodeDisplayFormat> (juce::String (bad)).type, TimecodeType::seconds) << bad;
}

TEST (StoredValueTests, ElastiqueOptionsText)
{
    using Options = TimeStretcher::ElastiqueProOptions;
    EXPECT_EQ (write (Options()).toString(), "1/0/0/0/64");

    const auto read1 = read<Options> ("1/1/0/1/128");
    EXPECT_TRUE (read1.stereoModeMidSide);
    EXPECT_FALSE (read1.syncTimeStretchAndPitchShift);
    EXPECT_TRUE (read1.preserveFormants);
    EXPECT_EQ (read1.peakPitchOrder, 128);
    EXPECT_EQ (read<Options> (write (read1)), read1);
    EXPECT_TRUE (read<Options> ("1/0/5/0/32").syncTimeStretchAndPitchShift);

    for (auto bad : { "2/1/0/1/128", "1/1/0/1", "1/1/0/1/128/9", "" })
        EXPECT_EQ (read<Options> (juce::String (bad)), Options()) << bad;
}

TEST (StoredValueTests, ProjectItemIDsAndColours)
{
    const auto id = read<ProjectItemID> ("ab/1f");
    EXPECT_EQ (id.getProjectID(), 0xab);
    EXPECT_EQ (id.getItemID(), 0x1f);
    EXPECT_EQ (read<ProjectItemID> ("AB_1F"), id);
    EXPECT_EQ (write (id).toString(), "ab/1f");
    EXPECT_TRUE (read<ProjectItemID> ("xyz").isInvalid());

    EXPECT_EQ (write (juce::Colours::green).toString(), "ff008000");
    EXPECT_EQ (read<juce::Colour> ("ff008000"), juce::Colours::green);
}

TEST (StoredValueTests, CachedValuesFollowTheirProperty)
{
    juce::UndoManager um;
    juce::ValueTree tree (IDs::EDIT);
    juce::CachedValue<TimecodeDisplayFormat> format (tree, IDs::timecodeFormat, &um, { TimecodeType::barsBeats });

    // Writing the default into a tree without the property creates it.
    format = TimecodeDisplayFormat { TimecodeType::barsBeats };
    EXPECT_EQ (tree[IDs::timecodeFormat].toString(), "beats");

    um.beginNewTransaction();
    tree.setProperty (IDs::timecodeFormat, "fps25", &um);
    EXPECT_EQ (format.get().type, TimecodeType::fps25);

    um.beginNewTransaction();
    tree.removeProperty (IDs::timecodeFormat, &um);
    EXPECT_EQ (format.get().type, TimecodeType::barsBeats);

    um.undo();
    EXPECT_EQ (format.get().type, TimecodeType::fps25);

    // Atomic values read floats through the property's number.
    juce::CachedValue<AtomicWrapper<float>> gain (tree, IDs::volume, nullptr, 0.5f);
    tree.setProperty (IDs::volume, 0.25, nullptr);
    EXPECT_EQ ((float) gain.get(), 0.25f);
    tree.removeProperty (IDs::volume, nullptr);
    EXPECT_EQ ((float) gain.get(), 0.5f);
}
