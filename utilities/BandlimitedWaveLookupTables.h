#pragma once

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>
#include <array>

namespace quellmark_utilities
{

/** Wave tables for alias-free oscillators at one sample rate.

    For every third MIDI note there is a triangle, a rising and a falling sawtooth
    table holding only the harmonics that stay below the Nyquist frequency at the
    highest note that uses the table. Building a set is expensive, so oscillators
    share one set per sample rate through getForSampleRate().

    Every live set is listed in a process-wide registry. The registry has no lock:
    sets are looked up, created and released on the one thread that sets up the
    oscillators' sample rates, never on the audio thread.
*/
class BandlimitedWaveLookupTables  : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<BandlimitedWaveLookupTables>;
    using Table = juce::dsp::LookupTableTransform<float>;

    static constexpr int numTables = 42;
    static constexpr int notesPerTable = 3;
    static constexpr int numPointsPerTable = 1024;

    /** Computes every table for the rate and registers the set. */
    explicit BandlimitedWaveLookupTables (double sampleRate);
    ~BandlimitedWaveLookupTables() override;

    /** Shares the registered set whose rate equals this one exactly, or builds one. */
    static Ptr getForSampleRate (double sampleRate);

    /** The number of sets alive in this process. */
    static int getNumLiveTables();

    /** The MIDI note a table was computed for: 3.5 + 3 * index. */
    static float getNoteForTable (int tableIndex);

    /** The table an oscillator at this note reads, clamped to the valid range. */
    static int getTableIndexForNote (float note);

    double getSampleRate() const noexcept                       { return sampleRate; }

    /** Each table maps a phase from 0 to 1 to the wave's value there. */
    const Table& getSineTable() const noexcept                  { return sineTable; }
    const Table& getTriangleTable (int index) const noexcept     { return triangleTables[(size_t) index]; }
    const Table& getSawTable (int index) const noexcept          { return sawTables[(size_t) index]; }
    const Table& getFallingSawTable (int index) const noexcept   { return fallingSawTables[(size_t) index]; }

private:
    const double sampleRate;
    Table sineTable;
    std::array<Table, numTables> triangleTables, sawTables, fallingSawTables;

    JUCE_DECLARE_NON_COPYABLE (BandlimitedWaveLookupTables)
};

} // namespace quellmark_utilities
