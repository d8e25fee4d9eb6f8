// Writes small, valid files of every kind the fuzz targets read, one folder per
// target, as the starting corpus: `fuzz_seeds <folder>`. Everything is made here,
// with the engine's and JUCE's own writers; nothing is taken from elsewhere.

#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/midi/MidiList.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditFileLoading.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "fuzz/common/FuzzSupport.h"

#include <cmath>

using namespace quellmark;

namespace
{
    juce::AudioBuffer<float> makeSignal (int numChannels, int numFrames)
    {
        juce::AudioBuffer<float> buffer (numChannels, numFrames);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numFrames; ++i)
                buffer.setSample (c, i, 0.5f * std::sin ((float) i * 0.05f * (float) (c + 1)));

        return buffer;
    }

    bool writeAudio (juce::AudioFormat& format, const juce::File& file, int numChannels, int bitDepth,
                     double sampleRate, const juce::StringPairArray& metadata = {}, int quality = 0, int numFrames = 256)
    {
        file.deleteFile();
        auto out = file.createOutputStream();

        if (out == nullptr)
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), sampleRate, (unsigned int) numChannels,
                                                                                 bitDepth, metadata, quality));
        if (writer == nullptr)
            return false;

        out.release();
        auto signal = makeSignal (numChannels, numFrames);
        return writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    }

    juce::StringPairArray makeWavMetadata()
    {
        juce::StringPairArray m;
        m.set ("MidiUnityNote", "60");
        m.set ("NumSampleLoops", "1");
        m.set ("Loop0Type", "0");
        m.set ("Loop0Start", "16");
        m.set ("Loop0End", "200");
        m.set ("NumCuePoints", "2");
        m.set ("Cue0Identifier", "1");
        m.set ("Cue0Offset", "32");
        m.set ("Cue1Identifier", "2");
        m.set ("Cue1Offset", "128");
        m.set ("NumCueLabels", "1");
        m.set ("CueLabel0Identifier", "1");
        m.set ("CueLabel0Text", "Verse");
        m.set (juce::WavAudioFormat::acidOneShot, "0");
        m.set (juce::WavAudioFormat::acidRootSet, "1");
        m.set (juce::WavAudioFormat::acidRootNote, "62");
        m.set (juce::WavAudioFormat::acidBeats, "4");
        m.set (juce::WavAudioFormat::acidDenominator, "4");
        m.set (juce::WavAudioFormat::acidNumerator, "4");
        m.set (juce::WavAudioFormat::acidTempo, "120");
        m.set (juce::WavAudioFormat::riffInfoTitle, "Loop");
        m.addArray (juce::WavAudioFormat::createBWAVMetadata ("A loop", "Kestrova", "seed", juce::Time (2026, 0, 1, 0, 0), 0, {}));
        return m;
    }

    juce::StringPairArray makeAiffMetadata()
    {
        juce::StringPairArray m;
        m.set (juce::AiffAudioFormat::appleOneShot, "0");
        m.set (juce::AiffAudioFormat::appleRootSet, "1");
        m.set (juce::AiffAudioFormat::appleRootNote, "60");
        m.set (juce::AiffAudioFormat::appleBeats, "4");
        m.set (juce::AiffAudioFormat::appleDenominator, "4");
        m.set (juce::AiffAudioFormat::appleNumerator, "4");
        m.set (juce::AiffAudioFormat::appleKey, "C");
        m.set ("NumCueLabels", "2");
        m.set ("CueLabel0Identifier", "1");
        m.set ("CueLabel0Offset", "10");
        m.set ("CueLabel0Text", "Start");
        m.set ("CueLabel1Identifier", "2");
        m.set ("CueLabel1Offset", "200");
        m.set ("CueLabel1Text", "End");
        m.set ("NumCueNotes", "1");
        m.set ("CueNote0TimeStamp", "0");
        m.set ("CueNote0Identifier", "1");
        m.set ("CueNote0Text", "A comment");
        m.set ("MidiUnityNote", "60");
        m.set ("Loop0Type", "1");
        m.set ("Loop0StartIdentifier", "1");
        m.set ("Loop0EndIdentifier", "2");
        return m;
    }

    // An MPEG audio frame of silence: a header, side information of zeros (no Huffman
    // data, no scale factors), and zero bytes for the rest of the frame.
    void appendSilentMp3Frames (juce::MemoryOutputStream& out, bool mpeg1, int numFrames)
    {
        // MPEG-1 Layer III 128 kbit/s 44.1 kHz, or MPEG-2 Layer III 64 kbit/s 22.05 kHz; stereo.
        const juce::uint8 header[] = { 0xff, (juce::uint8) (mpeg1 ? 0xfb : 0xf3), (juce::uint8) (mpeg1 ? 0x90 : 0x80), 0x04 };
        const int frameSize = mpeg1 ? 144 * 128000 / 44100 : 72 * 64000 / 22050;

        for (int i = 0; i < numFrames; ++i)
        {
            out.write (header, sizeof (header));
            out.writeRepeatedByte (0, (size_t) frameSize - sizeof (header));
        }
    }

    juce::MemoryBlock makeMp3 (bool mpeg1, bool withId3)
    {
        juce::MemoryOutputStream out;

        if (withId3)
        {
            // An ID3v2.3 tag holding one title frame.
            const char title[] = "Seed";
            const int frameSize = 1 + (int) sizeof (title) - 1;
            const int tagSize = 10 + frameSize;
            out.write ("ID3\x03\x00\x00", 6);
            for (int shift : { 21, 14, 7, 0 })
                out.writeByte ((char) ((tagSize >> shift) & 0x7f));
            out.write ("TIT2", 4);
            out.writeIntBigEndian (frameSize);
            out.writeShort (0);
            out.writeByte (0);
            out.write (title, sizeof (title) - 1);
        }

        appendSilentMp3Frames (out, mpeg1, 12);
        return out.getMemoryBlock();
    }

    void writeMidiFiles (const juce::File& folder)
    {
        {
            juce::MidiFile file;
            file.setTicksPerQuarterNote (480);

            juce::MidiMessageSequence conductor;
            conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
            conductor.addEvent (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 0);
            conductor.addEvent (juce::MidiMessage::keySignatureMetaEvent (2, false), 0);
            conductor.addEvent (juce::MidiMessage::tempoMetaEvent (400000), 960);
            conductor.addEvent (juce::MidiMessage::textMetaEvent (3, "Song"), 0);
            file.addTrack (conductor);

            juce::MidiMessageSequence notes;
            for (int i = 0; i < 8; ++i)
            {
                notes.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100), i * 240);
                notes.addEvent (juce::MidiMessage::noteOff (1, 60 + i), i * 240 + 200);
            }
            notes.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 10);
            notes.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 20);
            notes.addEvent (juce::MidiMessage::programChange (1, 5), 0);
            notes.addEvent (juce::MidiMessage::channelPressureChange (1, 40), 30);
            notes.addEvent (juce::MidiMessage::createSysExMessage ("\x7e\x7f\x09\x01", 4), 5);
            notes.updateMatchedPairs();
            file.addTrack (notes);

            juce::FileOutputStream out (folder.getChildFile ("type1.mid"));
            file.writeTo (out, 1);
        }

        {
            // Notes on several channels with per-channel pitch bend and pressure, as MPE.
            juce::MidiFile file;
            file.setTicksPerQuarterNote (96);
            juce::MidiMessageSequence seq;

            for (int ch = 2; ch <= 5; ++ch)
            {
                seq.addEvent (juce::MidiMessage::noteOn (ch, 50 + ch, (juce::uint8) 90), ch * 10);
                seq.addEvent (juce::MidiMessage::pitchWheel (ch, 8192 + ch * 100), ch * 10 + 5);
                seq.addEvent (juce::MidiMessage::channelPressureChange (ch, 60), ch * 10 + 6);
                seq.addEvent (juce::MidiMessage::controllerEvent (ch, 74, 64), ch * 10 + 7);
                seq.addEvent (juce::MidiMessage::noteOff (ch, 50 + ch), ch * 10 + 50);
            }

            seq.updateMatchedPairs();
            file.addTrack (seq);
            juce::FileOutputStream out (folder.getChildFile ("mpe.mid"));
            file.writeTo (out, 0);
        }

        {
            juce::MidiFile file;
            file.setSmpteTimeFormat (25, 40);
            juce::MidiMessageSequence seq;
            seq.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 127), 0);
            seq.addEvent (juce::MidiMessage::noteOff (10, 36), 100);
            file.addTrack (seq);
            juce::FileOutputStream out (folder.getChildFile ("smpte.mid"));
            file.writeTo (out, 0);
        }
    }

    void writeEdit (const juce::File& xmlFolder, const juce::File& binaryFolder)
    {
        auto& eng = fuzzing::getEngine();
        engine::Edit::CreationOptions options { eng, engine::createEmptyEditState (eng) };
        options.role = engine::Edit::roleInspecting;
        engine::Edit edit (options);

        auto& tempo = edit.getTempoSequence();
        tempo.insertTempo (engine::BeatPosition::fromUnits (8.0), 90.0, 0.5f, nullptr);
        tempo.insertTempo (engine::BeatPosition::fromUnits (16.0), 140.0, 0.0f, nullptr);
        tempo.addTimeSig (engine::TimePosition::fromUnits (12.0), nullptr);

        auto folder = edit.insertNewFolderTrack ({}, nullptr, false);
        auto track = edit.insertNewAudioTrack ({ folder->itemID, {} }, nullptr);

        if (auto* clip = track->insertMIDIClip ({ engine::TimePosition(), engine::TimePosition::fromUnits (4.0) }, nullptr))
        {
            for (int i = 0; i < 6; ++i)
                clip->getSequence().addNote (60 + i, engine::BeatPosition::fromUnits (i * 0.5),
                                             engine::BeatDuration::fromUnits (0.25), 100, 0, nullptr);

            clip->getSequence().addControllerEvent (engine::BeatPosition::fromUnits (1.0), 7, 100, nullptr);
        }

        edit.insertNewAudioTrack ({}, nullptr);
        fuzzing::deliverPendingMessages();
        edit.flushState();

        xmlFolder.getChildFile ("edit.xml").replaceWithText (edit.state.toXmlString());

        juce::FileOutputStream out (binaryFolder.getChildFile ("edit.bin"));
        edit.state.writeToStream (out);

        // The smallest edits of each form.
        xmlFolder.getChildFile ("empty.xml").replaceWithText ("<EDIT/>");
        juce::FileOutputStream emptyOut (binaryFolder.getChildFile ("empty.bin"));
        juce::ValueTree (engine::IDs::EDIT).writeToStream (emptyOut);
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }

    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    auto folder = [&root] (const char* name)
    {
        auto f = root.getChildFile (name);
        f.createDirectory();
        return f;
    };

    engine::AudioFileFormatManager formats;
    bool ok = true;

    auto wav = folder ("fuzz_wav");
    ok &= writeAudio (*formats.getWavFormat(), wav.getChildFile ("16bit-stereo.wav"), 2, 16, 44100.0);
    ok &= writeAudio (*formats.getWavFormat(), wav.getChildFile ("24bit-mono.wav"), 1, 24, 48000.0);
    ok &= writeAudio (*formats.getWavFormat(), wav.getChildFile ("32bit-float.wav"), 2, 32, 96000.0);
    ok &= writeAudio (*formats.getWavFormat(), wav.getChildFile ("8bit.wav"), 1, 8, 22050.0);
    ok &= writeAudio (*formats.getWavFormat(), wav.getChildFile ("metadata.wav"), 2, 16, 44100.0, makeWavMetadata());

    auto aiff = folder ("fuzz_aiff");
    ok &= writeAudio (*formats.getAiffFormat(), aiff.getChildFile ("16bit-stereo.aif"), 2, 16, 44100.0);
    ok &= writeAudio (*formats.getAiffFormat(), aiff.getChildFile ("24bit-mono.aif"), 1, 24, 48000.0);
    ok &= writeAudio (*formats.getAiffFormat(), aiff.getChildFile ("metadata.aif"), 2, 16, 44100.0, makeAiffMetadata());

    auto flac = folder ("fuzz_flac");
    ok &= writeAudio (*formats.getFlacFormat(), flac.getChildFile ("16bit-stereo.flac"), 2, 16, 44100.0);
    ok &= writeAudio (*formats.getFlacFormat(), flac.getChildFile ("24bit-mono.flac"), 1, 24, 48000.0);

    auto ogg = folder ("fuzz_ogg");
    ok &= writeAudio (*formats.getOggFormat(), ogg.getChildFile ("stereo.ogg"), 2, 16, 44100.0, {}, 0, 2048);
    ok &= writeAudio (*formats.getOggFormat(), ogg.getChildFile ("mono.ogg"), 1, 16, 22050.0, {}, 0, 1024);

    auto mp3 = folder ("fuzz_mp3");
    for (auto [name, mpeg1, id3] : { std::tuple ("44k.mp3", true, false), std::tuple ("22k.mp3", false, false),
                                     std::tuple ("id3.mp3", true, true) })
    {
        const auto data = makeMp3 (mpeg1, id3);
        ok &= mp3.getChildFile (name).replaceWithData (data.getData(), data.getSize());
    }

    auto rawFloat = folder ("fuzz_float");
    ok &= writeAudio (*formats.getFloatFormat(), rawFloat.getChildFile ("stereo.qmkaudio"), 2, 32, 44100.0);
    ok &= writeAudio (*formats.getFloatFormat(), rawFloat.getChildFile ("mono.qmkaudio"), 1, 32, 48000.0);

    auto loops = folder ("fuzz_loopinfo");
    ok &= writeAudio (*formats.getWavFormat(), loops.getChildFile ("acid.wav"), 2, 16, 44100.0, makeWavMetadata());
    ok &= writeAudio (*formats.getAiffFormat(), loops.getChildFile ("apple.aif"), 2, 16, 44100.0, makeAiffMetadata());

    writeMidiFiles (folder ("fuzz_midi"));
    writeEdit (folder ("fuzz_edit_xml"), folder ("fuzz_edit_binary"));

    if (! ok)
        std::fprintf (stderr, "some seeds could not be written\n");

    return ok ? 0 : 1;
}
