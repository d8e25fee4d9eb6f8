#include "engine/utilities/AudioUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace quellmark::engine;

namespace
{
    float unityFaderPosition()
    {
        return decibelsToFaderPosition (0.0f);
    }

    std::int32_t intBitsOf (float value)
    {
        std::int32_t result;
        std::memcpy (&result, &value, sizeof (result));
        return result;
    }
}

TEST (AudioUtilities, FaderLawEndPoints)
{
    EXPECT_EQ (levelToDecibels (0.0f), -100.0f);
    EXPECT_EQ (levelToDecibels (-0.5f), -100.0f);
    EXPECT_NEAR (levelToDecibels (0.5f), -6.0206f, 1.0e-3f);

    EXPECT_EQ (decibelsToFaderPosition (-100.0f), 0.0f);
    EXPECT_EQ (decibelsToFaderPosition (-200.0f), 0.0f);
    EXPECT_FLOAT_EQ (decibelsToFaderPosition (6.0f), 1.0f);

    EXPECT_FLOAT_EQ (faderPositionToDecibels (1.0f), 6.0f);
    EXPECT_EQ (faderPositionToDecibels (0.0f), -100.0f);
    EXPECT_EQ (faderPositionToGain (0.0f), 0.0f);
    EXPECT_NEAR (faderPositionToGain (unityFaderPosition()), 1.0f, 1.0e-5f);

    // Round trip of a gain through its fader position.
    for (auto gain : { 0.01f, 0.25f, 1.0f, 1.9f })
        EXPECT_NEAR (faderPositionToGain (decibelsToFaderPosition (levelToDecibels (gain))), gain, gain * 1.0e-4f);
}

TEST (AudioUtilities, LinearPanLaw)
{
    struct Case { float position, pan, left, right; };

    const Case cases[] =
    {
        { unityFaderPosition(),  0.0f, 1.0f, 1.0f },
        { unityFaderPosition(), -1.0f, 2.0f, 0.0f },
        { unityFaderPosition(),  1.0f, 0.0f, 2.0f },
        { unityFaderPosition(), -0.5f, 1.5f, 0.5f },
        { decibelsToFaderPosition (levelToDecibels (0.5f)), -1.0f, 1.0f, 0.0f },
        { 0.0f, 0.3f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        float left = -1.0f, right = -1.0f;
        getPanLawGains (c.position, c.pan, PanLawLinear, left, right);
        EXPECT_NEAR (left, c.left, 1.0e-4f) << "pan " << c.pan;
        EXPECT_NEAR (right, c.right, 1.0e-4f) << "pan " << c.pan;
    }
}

TEST (AudioUtilities, SinePanLaws)
{
    struct Case { PanLaw law; float centreDecibels; };

    const Case cases[] =
    {
        { PanLawSine2_5dBCentre, -2.5f },
        { PanLawSine3dBCentre,   -3.0f },
        { PanLawSine4_5dBCentre, -4.5f },
        { PanLawSine6dBCentre,   -6.0f },
        { PanLawDefault,         -3.0f },  // unresolved default acts as the -3 dB law
    };

    for (const auto& c : cases)
    {
        float left, right;

        getPanLawGains (unityFaderPosition(), 0.0f, c.law, left, right);
        EXPECT_NEAR (levelToDecibels (left), c.centreDecibels, 0.03f) << "law " << c.law;
        EXPECT_NEAR (left, right, 1.0e-6f);

        getPanLawGains (unityFaderPosition(), -1.0f, c.law, left, right);
        EXPECT_NEAR (left, 1.0f, 0.01f);
        EXPECT_NEAR (right, 0.0f, 0.01f);

        getPanLawGains (unityFaderPosition(), 1.0f, c.law, left, right);
        EXPECT_NEAR (left, 0.0f, 0.01f);
        EXPECT_NEAR (right, 1.0f, 0.01f);

        getPanLawGains (0.0f, 0.4f, c.law, left, right);
        EXPECT_EQ (left, 0.0f);
        EXPECT_EQ (right, 0.0f);
    }
}

TEST (AudioUtilities, TheDefaultPanLawIsLinearUntilSetAndNeverTheDefaultItself)
{
    EXPECT_EQ (getDefaultPanLaw(), PanLawLinear);
    EXPECT_EQ (resolvePanLaw (PanLawDefault), PanLawLinear);

    setDefaultPanLaw (PanLawSine6dBCentre);
    EXPECT_EQ (resolvePanLaw (PanLawDefault), PanLawSine6dBCentre);
    EXPECT_EQ (resolvePanLaw (PanLawSine2_5dBCentre), PanLawSine2_5dBCentre);

    setDefaultPanLaw (PanLawDefault);
    EXPECT_EQ (getDefaultPanLaw(), PanLawLinear);
}

TEST (AudioUtilities, PanLawChoices)
{
    const auto withoutDefault = getPanLawChoices (false);
    const auto withDefault = getPanLawChoices (true);

    ASSERT_EQ (withoutDefault.size(), 5);
    ASSERT_EQ (withDefault.size(), 6);
    EXPECT_EQ (withDefault[0], "(Use Default)");
    EXPECT_EQ (withoutDefault[PanLawLinear], "Linear");
    EXPECT_EQ (withDefault[PanLawSine4_5dBCentre + 1], "-4.5 dB Center");
}

TEST (AudioUtilities, Texts)
{
    EXPECT_EQ (getPanString (0.0005f), "Centre");
    EXPECT_EQ (getPanString (-0.0009f), "Centre");
    EXPECT_EQ (getPanString (0.25f), "+0.250 Right");
    EXPECT_EQ (getPanString (-0.5f), "-0.500 Left");

    const std::pair<const char*, float> levels[] =
    {
        { "-INF", -100.0f }, { "INF dB", -100.0f }, { "+INF", -100.0f },
        { "+6.0 dB", 6.0f }, { "-12.5dB", -12.5f }, { "dB", 0.0f }, { "", 0.0f },
    };

    for (const auto& [text, expected] : levels)
        EXPECT_FLOAT_EQ (dbStringToDb (text), expected) << text;

    const std::pair<double, const char*> pitches[] =
    {
        { 1.0, "+1 semitone" }, { -1.0, "-1 semitone" }, { 2.5, "+2.50 semitones" },
        { 0.0, "0 semitones" }, { -12.0, "-12 semitones" }, { 3.004, "+3 semitones" },
    };

    for (const auto& [semitones, expected] : pitches)
        EXPECT_EQ (describeSemitones (semitones), expected) << semitones;
}

TEST (AudioUtilities, ClipAndFlushSmallValues)
{
    juce::AudioBuffer<float> buffer (2, 6);
    const float input[] = { 5.0f, 1.0e-7f, -1.0e-7f, -5.0f, 0.5f, -2.0f };
    const float expected[] = { 3.0f, 0.0f, 0.0f, -3.0f, 0.5f, -2.0f };

    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, input, 6);

    buffer.setSample (1, 0, 7.0f);
    clipAndFlushSmallValues (buffer, 1, 5, 3.0f, std::pow (2.0f, -18.0f));

    for (int i = 1; i < 6; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), expected[i]) << i;
        EXPECT_EQ (buffer.getSample (1, i), expected[i]) << i;
    }

    EXPECT_EQ (buffer.getSample (1, 0), 7.0f); // outside the region
}

TEST (AudioUtilities, AntiDenormalNoise)
{
    juce::AudioBuffer<float> buffer (2, 8);
    buffer.clear();
    addAntiDenormalNoise (buffer, 2, 4);

    EXPECT_FALSE (buffer.hasBeenCleared());
    EXPECT_EQ (buffer.getSample (1, 1), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 2), 4.5e-8f);
    EXPECT_EQ (buffer.getSample (0, 5), 4.5e-8f);
    EXPECT_EQ (buffer.getSample (0, 6), 0.0f);

    buffer.setSample (0, 3, 0.25f);
    addAntiDenormalNoise (buffer, 0, 8);
    EXPECT_EQ (buffer.getSample (0, 3), 0.25f + 4.5e-8f);
    EXPECT_EQ (buffer.getSample (0, 0), 4.5e-8f);
}

TEST (AudioUtilities, ConvertToInt32InPlace)
{
    constexpr auto minInt = std::numeric_limits<std::int32_t>::min();
    constexpr auto maxInt = std::numeric_limits<std::int32_t>::max();

    const std::pair<float, std::int32_t> cases[] =
    {
        { -1.0f, minInt }, { -3.0f, minInt }, { 1.0f, maxInt }, { 2.0f, maxInt },
        { 0.0f, 0 }, { 0.5f, 1073741824 },   // 1073741823.5 rounds to even
        { -0.5f, -1073741824 }, { 0.99999994f, 2147483519 },
        { 0.25f, 536870912 },                  // tail sample after a block of four
    };

    constexpr int numCases = (int) std::size (cases);
    juce::AudioBuffer<float> buffer (3, numCases);

    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < numCases; ++i)
            buffer.setSample (ch, i, cases[i].first);

    convertToInt32InPlace (buffer);

    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < numCases; ++i)
            EXPECT_EQ (intBitsOf (buffer.getSample (ch, i)), cases[i].second) << cases[i].first;
}
