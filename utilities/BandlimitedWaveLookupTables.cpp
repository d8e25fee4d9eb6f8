#include "utilities/BandlimitedWaveLookupTables.h"

#include <vector>

namespace quellmark_utilities
{

namespace
{
    juce::Array<BandlimitedWaveLookupTables*>& getRegistry()
    {
        // juce::Array shrinks its storage after a removal once it holds more than
        // twice the count, down to the larger of the count and 8 slots.
        static juce::Array<BandlimitedWaveLookupTables*> registry;
        return registry;
    }

    constexpr int periodLength = BandlimitedWaveLookupTables::numPointsPerTable - 1;

    // sin (2 pi m / periodLength) for every m; table point i of harmonic n is entry (n * i) mod periodLength.
    std::vector<double> makeSinesOverOnePeriod()
    {
        std::vector<double> sines ((size_t) periodLength);

        for (int m = 0; m < periodLength; ++m)
            sines[(size_t) m] = std::sin (juce::MathConstants<double>::twoPi * m / periodLength);

        return sines;
    }

    void fillTable (BandlimitedWaveLookupTables::Table& table, const std::vector<double>& values, double scale)
    {
        table.initialise ([&values, scale] (float phase)
                          {
                              auto index = (size_t) juce::roundToInt (phase * (float) periodLength);
                              return (float) (values[index % (size_t) periodLength] * scale);
                          },
                          0.0f, 1.0f, (size_t) BandlimitedWaveLookupTables::numPointsPerTable);
    }
}

BandlimitedWaveLookupTables::BandlimitedWaveLookupTables (double rate)
    : sampleRate (rate)
{
    jassert (rate > 0.0);

    sineTable.initialise ([] (float phase) { return std::sin (juce::MathConstants<float>::twoPi * phase); },
                          0.0f, 1.0f, (size_t) numPointsPerTable);

    const auto sines = makeSinesOverOnePeriod();
    const auto nyquist = sampleRate / 2.0;

    // The higher a table's note, the fewer harmonics it holds, and each table's harmonics
    // are a subset of those of the table below. So the sums are built from the top table
    // down, each adding only the harmonics that the table above left out.
    std::vector<double> sawSum ((size_t) periodLength, 0.0), triangleSum ((size_t) periodLength, 0.0);
    int harmonicsSummed = 0;

    for (int k = numTables; --k >= 0;)
    {
        const auto frequency = 440.0 * std::pow (2.0, (getNoteForTable (k) - 69.0) / 12.0);

        for (int n = harmonicsSummed + 1; n * frequency < nyquist; ++n)
        {
            const auto sawSign = (n % 2 != 0) ? -1.0 : 1.0;
            const auto isOdd = (n % 2 != 0);
            const auto triangleWeight = isOdd ? (((n - 1) / 2) % 2 == 0 ? 1.0 : -1.0) / ((double) n * n) : 0.0;

            for (int i = 0; i < periodLength; ++i)
            {
                const auto s = sines[(size_t) (((juce::int64) n * i) % periodLength)];
                sawSum[(size_t) i] += sawSign * s / n;

                if (isOdd)
                    triangleSum[(size_t) i] += triangleWeight * s;
            }

            harmonicsSummed = n;
        }

        const auto twoOverPi = 2.0 / juce::MathConstants<double>::pi;
        fillTable (sawTables[(size_t) k], sawSum, -twoOverPi);
        fillTable (fallingSawTables[(size_t) k], sawSum, twoOverPi);
        fillTable (triangleTables[(size_t) k], triangleSum, 8.0 / (juce::MathConstants<double>::pi * juce::MathConstants<double>::pi));
    }

    getRegistry().add (this);
}

BandlimitedWaveLookupTables::~BandlimitedWaveLookupTables()
{
    getRegistry().removeFirstMatchingValue (this);
}

BandlimitedWaveLookupTables::Ptr BandlimitedWaveLookupTables::getForSampleRate (double rate)
{
    for (auto* tables : getRegistry())
        if (tables->sampleRate == rate)
            return tables;

    return Ptr (new BandlimitedWaveLookupTables (rate));
}

int BandlimitedWaveLookupTables::getNumLiveTables()
{
    return getRegistry().size();
}

float BandlimitedWaveLookupTables::getNoteForTable (int tableIndex)
{
    return 3.5f + (float) (notesPerTable * tableIndex);
}

int BandlimitedWaveLookupTables::getTableIndexForNote (float note)
{
    return juce::jlimit (0, numTables - 1, (int) ((note - 0.5f) / (float) notesPerTable));
}

} // namespace quellmark_utilities
