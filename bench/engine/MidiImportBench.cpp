#include "engine/midi/MidiList.h"

#include <benchmark/benchmark.h>

// Importing a standard MIDI file of n notes should take time in proportion to n.

namespace
{
    using namespace quellmark::engine;

    /** A one-track file of n short notes over four octaves, some overlapping, with a
        controller every eighth note: all on channel 1, or for MPE each note on the next
        member channel (2 to 16). */
    juce::File writeFileWithNotes (int numNotes, bool mpe)
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("midi-import-bench-" + juce::String (numNotes) + (mpe ? "-mpe" : "") + ".mid");

        juce::MidiMessageSequence track;
        constexpr double ticksPerNote = 120.0;

        for (int i = 0; i < numNotes; ++i)
        {
            const auto note = 36 + (i * 7) % 48;
            const auto channel = mpe ? 2 + i % 15 : 1;
            const auto start = i * ticksPerNote;
            track.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), start);
            track.addEvent (juce::MidiMessage::noteOff (channel, note), start + ticksPerNote * (1 + i % 3));

            if (i % 8 == 0)
                track.addEvent (juce::MidiMessage::controllerEvent (channel, 7, i % 128), start);
        }

        track.sort();

        juce::MidiFile midiFile;
        midiFile.setTicksPerQuarterNote (480);
        midiFile.addTrack (track);
        file.deleteFile();
        juce::FileOutputStream out (file);
        midiFile.writeTo (out, 1);
        return file;
    }

    void importFile (benchmark::State& state, bool asExpression)
    {
        const auto numNotes = (int) state.range (0);
        const auto file = writeFileWithNotes (numNotes, asExpression);

        for (auto _ : state)
        {
            juce::OwnedArray<MidiList> lists;
            juce::Array<double> beats, bpms;
            juce::Array<int> numerators, denominators;
            double length = 0.0;
            const auto result = MidiList::readTracksFromFile (file, lists, beats, bpms, numerators, denominators,
                                                              length, asExpression);

            if (result.failed() || lists.isEmpty())
                state.SkipWithError ("the file did not import");

            benchmark::DoNotOptimize (lists.getFirst());
        }

        state.SetComplexityN (numNotes);
        file.deleteFile();
    }

    void BM_MidiFileImport (benchmark::State& state)              { importFile (state, false); }
    void BM_MidiFileImportAsExpression (benchmark::State& state)  { importFile (state, true); }
}

BENCHMARK (BM_MidiFileImport)->RangeMultiplier (4)->Range (1 << 10, 1 << 16)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
BENCHMARK (BM_MidiFileImportAsExpression)->RangeMultiplier (4)->Range (1 << 10, 1 << 16)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
