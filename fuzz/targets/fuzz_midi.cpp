// MIDI files, read as the MIDI import reads them: tracks, tempo events, MPE detection.
#include "engine/midi/MidiList.h"
#include "fuzz/common/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using quellmark::engine::MidiList;
    auto file = quellmark::fuzzing::writeInputFile (data, size, ".mid");

    for (bool asNoteExpression : { false, true })
    {
        juce::OwnedArray<MidiList> lists;
        juce::Array<double> tempoChangeBeats, bpms;
        juce::Array<int> numerators, denominators;
        double lengthInBeats = 0.0;
        MidiList::readTracksFromFile (file, lists, tempoChangeBeats, bpms, numerators, denominators,
                                      lengthInBeats, asNoteExpression);
    }

    MidiList::fileHasTempoEvents (file);
    MidiList::isLikelyMpeFile (file);
    return 0;
}
