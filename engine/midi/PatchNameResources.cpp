#include "engine/midi/PatchNameResources.h"

namespace quellmark::engine
{
    // The ready-made program sets, written out as "patchnames.zip". Each is a program-set
    // file named after its set, without the "/" and ":" of the set name.
    const std::vector<PatchNameResource>& getPatchNameResources()
    {
        static const std::vector<PatchNameResource> resources {
            { "General MIDI General MIDI.qmkmidi",
              R"qmkmidi(<?xml version="1.0" encoding="UTF-8"?>

<ProgramSet name="General MIDI General MIDI">
  <bank name="General MIDI" high="0" low="0">
    <program name="Acoustic Grand Piano" number="0"/>
    <program name="Bright Acoustic Piano" number="1"/>
    <program name="Electric Grand Piano" number="2"/>
    <program name="Honky-tonk Piano" number="3"/>
    <program name="Electric Piano 1" number="4"/>
    <program name="Electric Piano 2" number="5"/>
    <program name="Harpsichord" number="6"/>
    <program name="Clavinet" number="7"/>
    <program name="Celesta" number="8"/>
    <program name="Glockenspiel" number="9"/>
    <program name="Music Box" number="10"/>
    <program name="Vibraphone" number="11"/>
    <program name="Marimba" number="12"/>
    <program name="Xylophone" number="13"/>
    <program name="Tubular Bells" number="14"/>
    <program name="Dulcimer" number="15"/>
    <program name="Drawbar Organ" number="16"/>
    <program name="Percussive Organ" number="17"/>
    <program name="Rock Organ" number="18"/>
    <program name="Church Organ" number="19"/>
    <program name="Reed Organ" number="20"/>
    <program name="Accordion" number="21"/>
    <program name="Harmonica" number="22"/>
    <program name="Tango Accordion" number="23"/>
    <program name="Acoustic Guitar (nylon)" number="24"/>
    <program name="Acoustic Guitar (steel)" number="25"/>
    <program name="Electric Guitar (jazz)" number="26"/>
    <program name="Electric Guitar (clean)" number="27"/>
    <program name="Electric Guitar (mute)" number="28"/>
    <program name="Overdriven Guitar" number="29"/>
    <program name="Distortion Guitar" number="30"/>
    <program name="Guitar Harmonics" number="31"/>
    <program name="Acoustic Bass" number="32"/>
    <program name="Electric Bass (finger)" number="33"/>
    <program name="Electric Bass (pick)" number="34"/>
    <program name="Fretless Bass" number="35"/>
    <program name="Slap Bass 1" number="36"/>
    <program name="Slap Bass 2" number="37"/>
    <program name="Synth Bass 1" number="38"/>
    <program name="Synth Bass 2" number="39"/>
    <program name="Violin" number="40"/>
    <program name="Viola" number="41"/>
    <program name="Cello" number="42"/>
    <program name="Contrabass" number="43"/>
    <program name="Tremolo Strings" number="44"/>
    <program name="Pizzicato Strings" number="45"/>
    <program name="Orchestral Harp" number="46"/>
    <program name="Timpani" number="47"/>
    <program name="String Ensemble 1" number="48"/>
    <program name="String Ensemble 2" number="49"/>
    <program name="SynthStrings 1" number="50"/>
    <program name="SynthStrings 2" number="51"/>
    <program name="Choir Aahs" number="52"/>
    <program name="Voice Oohs" number="53"/>
    <program name="Synth Voice" number="54"/>
    <program name="Orchestra Hit" number="55"/>
    <program name="Trumpet" number="56"/>
    <program name="Trombone" number="57"/>
    <program name="Tuba" number="58"/>
    <program name="Muted Trumpet" number="59"/>
    <program name="French Horn" number="60"/>
    <program name="Brass Section" number="61"/>
    <program name="SynthBrass 1" number="62"/>
    <program name="SynthBrass 2" number="63"/>
    <program name="Soprano Sax" number="64"/>
    <program name="Alto Sax" number="65"/>
    <program name="Tenor Sax" number="66"/>
    <program name="Baritone Sax" number="67"/>
    <program name="Oboe" number="68"/>
    <program name="English Horn" number="69"/>
    <program name="Bassoon" number="70"/>
    <program name="Clarinet" number="71"/>
    <program name="Piccolo" number="72"/>
    <program name="Flute" number="73"/>
    <program name="Recorder" number="74"/>
    <program name="Pan Flute" number="75"/>
    <program name="Blown Bottle" number="76"/>
    <program name="Shakuhachi" number="77"/>
    <program name="Whistle" number="78"/>
    <program name="Ocarina" number="79"/>
    <program name="Lead 1 (square)" number="80"/>
    <program name="Lead 2 (sawtooth)" number="81"/>
    <program name="Lead 3 (calliope)" number="82"/>
    <program name="Lead 4 (chiff)" number="83"/>
    <program name="Lead 5 (charang)" number="84"/>
    <program name="Lead 6 (voice)" number="85"/>
    <program name="Lead 7 (fifths)" number="86"/>
    <program name="Lead 8 (bass+lead)" number="87"/>
    <program name="Pad 1 (new age)" number="88"/>
    <program name="Pad 2 (warm)" number="89"/>
    <program name="Pad 3 (polysynth)" number="90"/>
    <program name="Pad 4 (choir)" number="91"/>
    <program name="Pad 5 (bowed)" number="92"/>
    <program name="Pad 6 (metallic)" number="93"/>
    <program name="Pad 7 (halo)" number="94"/>
    <program name="Pad 8 (sweep)" number="95"/>
    <program name="FX 1 (rain)" number="96"/>
    <program name="FX 2 (soundtrack)" number="97"/>
    <program name="FX 3 (crystal)" number="98"/>
    <program name="FX 4 (atmosphere)" number="99"/>
    <program name="FX 5 (brightness)" number="100"/>
    <program name="FX 6 (goblins)" number="101"/>
    <program name="FX 7 (echoes)" number="102"/>
    <program name="FX 8 (sci-fi)" number="103"/>
    <program name="Sitar" number="104"/>
    <program name="Banjo" number="105"/>
    <program name="Shamisen" number="106"/>
    <program name="Koto" number="107"/>
    <program name="Kalimba" number="108"/>
    <program name="Bag pipe" number="109"/>
    <program name="Fiddle" number="110"/>
    <program name="Shanai" number="111"/>
    <program name="Tinkle Bell" number="112"/>
    <program name="Agogo" number="113"/>
    <program name="Steel Drums" number="114"/>
    <program name="Woodblock" number="115"/>
    <program name="Taiko Drum" number="116"/>
    <program name="Melodic Tom" number="117"/>
    <program name="Synth Drum" number="118"/>
    <program name="Reverse Cymbal" number="119"/>
    <program name="Guitar Fret Noise" number="120"/>
    <program name="Breath Noise" number="121"/>
    <program name="Seashore" number="122"/>
    <program name="Bird Tweet" number="123"/>
    <program name="Telephone Ring" number="124"/>
    <program name="Helicopter" number="125"/>
    <program name="Applause" number="126"/>
    <program name="Gunshot" number="127"/>
  </bank>
</ProgramSet>
)qmkmidi" },
            { "Kestrova Drum Kits.qmkmidi",
              R"qmkmidi(<?xml version="1.0" encoding="UTF-8"?>

<ProgramSet name="Kestrova Drum Kits">
  <bank name="Drum Kits" high="0" low="0">
    <program name="Standard Kit" number="0"/>
    <program name="Room Kit" number="8"/>
    <program name="Power Kit" number="16"/>
    <program name="Electronic Kit" number="24"/>
    <program name="Analog Kit" number="25"/>
    <program name="Jazz Kit" number="32"/>
    <program name="Brush Kit" number="40"/>
    <program name="Orchestra Kit" number="48"/>
    <program name="Effects Kit" number="56"/>
  </bank>
</ProgramSet>
)qmkmidi" },
            { "Kestrova Pocket Synth.qmkmidi",
              R"qmkmidi(<?xml version="1.0" encoding="UTF-8"?>

<ProgramSet name="Kestrova Pocket Synth">
  <bank name="Leads" high="0" low="0">
    <program name="Square Lead" number="0"/>
    <program name="Saw Lead" number="1"/>
    <program name="Sync Lead" number="2"/>
    <program name="Soft Sine Lead" number="3"/>
    <program name="Whistle Lead" number="4"/>
    <program name="Fifths Lead" number="5"/>
    <program name="Glide Lead" number="6"/>
    <program name="Noise Lead" number="7"/>
  </bank>
  <bank name="Pads" high="0" low="1">
    <program name="Warm Pad" number="0"/>
    <program name="Glass Pad" number="1"/>
    <program name="Slow Strings" number="2"/>
    <program name="Choir Pad" number="3"/>
    <program name="Sweep Pad" number="4"/>
    <program name="Dark Pad" number="5"/>
    <program name="Shimmer Pad" number="6"/>
    <program name="Breath Pad" number="7"/>
  </bank>
  <bank name="Basses" high="0" low="2">
    <program name="Round Bass" number="0"/>
    <program name="Pluck Bass" number="1"/>
    <program name="Acid Bass" number="2"/>
    <program name="Sub Bass" number="3"/>
    <program name="Rubber Bass" number="4"/>
    <program name="Growl Bass" number="5"/>
    <program name="Finger Bass" number="6"/>
    <program name="Octave Bass" number="7"/>
  </bank>
  <bank name="Keys" high="1" low="0">
    <program name="Tine Piano" number="0"/>
    <program name="Reed Piano" number="1"/>
    <program name="Bell Keys" number="2"/>
    <program name="Toy Piano" number="3"/>
    <program name="Organ Click" number="4"/>
    <program name="Clav Funk" number="5"/>
    <program name="Music Box" number="6"/>
    <program name="Mallet Keys" number="7"/>
  </bank>
</ProgramSet>
)qmkmidi" },
            { "Kestrova Studio Rack S1.qmkmidi",
              R"qmkmidi(<?xml version="1.0" encoding="UTF-8"?>

<ProgramSet name="Kestrova Studio Rack S/1">
  <bank name="Card 1" high="0" low="0">
    <program name="Card 1 Init" number="0"/>
    <program name="Card 1 Layer" number="1"/>
    <program name="Card 1 Split" number="1"/>
  </bank>
  <bank name="Card 2" high="0" low="1">
    <program name="Card 2 Init" number="0"/>
    <program name="Card 2 Layer" number="1"/>
  </bank>
  <bank name="Card 3" high="0" low="2">
    <program name="Card 3 Init" number="0"/>
    <program name="Card 3 Layer" number="1"/>
  </bank>
  <bank name="Card 4" high="0" low="3">
    <program name="Card 4 Init" number="0"/>
    <program name="Card 4 Layer" number="1"/>
  </bank>
  <bank name="Card 5" high="0" low="4">
    <program name="Card 5 Init" number="0"/>
    <program name="Card 5 Layer" number="1"/>
  </bank>
  <bank name="Card 6" high="0" low="5">
    <program name="Card 6 Init" number="0"/>
    <program name="Card 6 Layer" number="1"/>
  </bank>
  <bank name="Card 7" high="0" low="6">
    <program name="Card 7 Init" number="0"/>
    <program name="Card 7 Layer" number="1"/>
  </bank>
  <bank name="Card 8" high="0" low="7">
    <program name="Card 8 Init" number="0"/>
    <program name="Card 8 Layer" number="1"/>
  </bank>
  <bank name="Card 9" high="1" low="0">
    <program name="Card 9 Init" number="0"/>
    <program name="Card 9 Layer" number="1"/>
  </bank>
  <bank name="Card 10" high="1" low="1">
    <program name="Card 10 Init" number="0"/>
    <program name="Card 10 Layer" number="1"/>
  </bank>
  <bank name="Card 11" high="1" low="2">
    <program name="Card 11 Init" number="0"/>
    <program name="Card 11 Layer" number="1"/>
  </bank>
  <bank name="Card 12" high="1" low="3">
    <program name="Card 12 Init" number="0"/>
    <program name="Card 12 Layer" number="1"/>
  </bank>
  <bank name="Card 13" high="1" low="4">
    <program name="Card 13 Init" number="0"/>
    <program name="Card 13 Layer" number="1"/>
  </bank>
  <bank name="Card 14" high="1" low="5">
    <program name="Card 14 Init" number="0"/>
    <program name="Card 14 Layer" number="1"/>
  </bank>
  <bank name="Card 15" high="1" low="6">
    <program name="Card 15 Init" number="0"/>
    <program name="Card 15 Layer" number="1"/>
  </bank>
  <bank name="Card 16" high="1" low="7">
    <program name="Card 16 Init" number="0"/>
    <program name="Card 16 Layer" number="1"/>
  </bank>
  <bank name="Card 17" high="2" low="0">
    <program name="Card 17 Init" number="0"/>
    <program name="Card 17 Layer" number="1"/>
  </bank>
  <bank name="Card 18" high="2" low="1">
    <program name="Card 18 Init" number="0"/>
    <program name="Card 18 Layer" number="1"/>
  </bank>
</ProgramSet>
)qmkmidi" },
        };

        return resources;
    }

    const juce::MemoryBlock& getPatchNamesArchiveData()
    {
        static const juce::MemoryBlock data = []
        {
            // A fixed time stamp keeps the archive's bytes the same from run to run.
            const juce::Time stamp (2024, 0, 1, 0, 0);
            juce::ZipFile::Builder builder;

            for (auto& resource : getPatchNameResources())
                builder.addEntry (std::make_unique<juce::MemoryInputStream> (resource.text, std::strlen (resource.text), false).release(),
                                  9, resource.fileName, stamp);

            juce::MemoryOutputStream out;
            builder.writeToStream (out, nullptr);
            return out.getMemoryBlock();
        }();

        return data;
    }
}
