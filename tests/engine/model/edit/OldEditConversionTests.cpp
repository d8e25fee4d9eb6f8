#include "engine/model/edit/OldEditConversion.h"

#include "engine/model/edit/EditFileLoading.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TempoSetting.h"
#include "engine/model/edit/TimeSigSetting.h"
#include "engine/project/Project.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quellmark::engine;

namespace
{
    std::unique_ptr<juce::XmlElement> converted (const juce::String& text)
    {
        auto xml = juce::parseXML (text);
        EXPECT_NE (xml, nullptr) << text;

        if (xml != nullptr)
            OldEditConversion::convert (*xml);

        return xml;
    }

    juce::String compact (const juce::XmlElement& xml)
    {
        return xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    struct Case
    {
        const char* what;
        const char* input;
        const char* expected;
    };

    // Attribute order is not compared here; where it matters a test checks it itself.
    void expectConversions (std::initializer_list<Case> cases)
    {
        for (auto& c : cases)
        {
            auto result = converted (c.input);
            auto expected = juce::parseXML (c.expected);
            ASSERT_NE (expected, nullptr) << c.what;
            ASSERT_NE (result, nullptr) << c.what;
            EXPECT_TRUE (result->isEquivalentTo (expected.get(), true))
                << c.what << "\n  got:      " << compact (*result) << "\n  expected: " << compact (*expected);
        }
    }

    juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;

        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));

        return names;
    }
}

//==============================================================================
TEST (OldEditConversion, MovesTempoChangesAndTimeSignaturesIntoTheTempoSequence)
{
    expectConversions ({
        { "root tempos become tempo and time-signature pairs",
          R"(<EDIT projectID="1/2"><TEMPO startBeat="0" bpm="120" numerator="4" denominator="4" ramped="0"/>
                                   <TEMPO startBeat="16" bpm="90" numerator="3" denominator="4" ramped="1"/></EDIT>)",
          R"(<EDIT projectID="1/2"><TEMPOSEQUENCE>
               <TEMPO startBeat="0" bpm="120.0" curve="1"/><TIMESIG startBeat="0" numerator="4" denominator="4" triplets="0"/>
               <TEMPO startBeat="16" bpm="90.0" curve="0"/><TIMESIG startBeat="16" numerator="3" denominator="4" triplets="0"/>
             </TEMPOSEQUENCE></EDIT>)" },

        { "a fractional start beat is read as a whole beat, into an existing sequence",
          R"(<EDIT projectID="1/2"><TEMPOSEQUENCE keep="1"/><TEMPO startBeat="4.5" bpm="100" numerator="6" denominator="8" triplets="1"/></EDIT>)",
          R"(<EDIT projectID="1/2"><TEMPOSEQUENCE keep="1"><TEMPO startBeat="4" bpm="100.0" curve="1"/>
               <TIMESIG startBeat="4" numerator="6" denominator="8" triplets="1"/></TEMPOSEQUENCE></EDIT>)" },

        { "time signatures kept on sequence tempos move to new elements after all tempos",
          R"(<EDIT projectID="1/2"><TEMPOSEQUENCE><TEMPO startBeat="0" bpm="120" numerator="6" denominator="8" ramped="1"/>
               <TEMPO startBeat="8" bpm="100"/></TEMPOSEQUENCE></EDIT>)",
          R"(<EDIT projectID="1/2"><TEMPOSEQUENCE><TEMPO startBeat="0" bpm="120" curve="0"/><TEMPO startBeat="8" bpm="100"/>
               <TIMESIG startBeat="0" numerator="6" denominator="8" triplets="0"/></TEMPOSEQUENCE></EDIT>)" },
    });
}

TEST (OldEditConversion, MovesViewStateSettingsToMarkersVideoAndTransport)
{
    expectConversions ({
        { "markers become marker clips on a new marker track",
          R"(<EDIT><VIEWSTATE><MARKER number="1" time="2.5"/><MARKER number="2" time="10"/></VIEWSTATE></EDIT>)",
          R"(<EDIT><VIEWSTATE><MARKER number="1" time="2.5"/><MARKER number="2" time="10"/></VIEWSTATE>
               <MARKERTRACK name="Marker"><MARKERCLIP name="Marker" markerID="1" start="2.5" length="2.0"/>
                                          <MARKERCLIP name="Marker" markerID="2" start="10.0" length="2.0"/></MARKERTRACK>
               <VIDEO/><TRANSPORT/></EDIT>)" },

        { "video and transport settings leave the view state",
          R"(<EDIT projectID="1/2"><VIEWSTATE videoFile="/a.mov" videoOffset="2" other="x" markIn="1" markOut="5"
                                              loopPlayback="1" endToEnd="0" midiTimecodeEnabled="1"/>
                                   <TRANSPORT recordPunchInOut="1" loopPoint1="9"/></EDIT>)",
          R"(<EDIT projectID="1/2"><VIEWSTATE other="x"/>
               <TRANSPORT recordPunchInOut="1" loopPoint1="1" loopPoint2="5" looping="1" endToEnd="0" midiTimecodeEnabled="1"/>
               <VIDEO videoFile="/a.mov" videoOffset="2"/></EDIT>)" },

        { "an edit that has its video element keeps the view state's video settings",
          R"(<EDIT projectID="1/2"><VIDEO/><VIEWSTATE videoFile="/a.mov"/></EDIT>)",
          R"(<EDIT projectID="1/2"><VIDEO/><VIEWSTATE videoFile="/a.mov"/><TRANSPORT/></EDIT>)" },

        { "pitch start becomes startBeat; extra marker tracks merge into the first",
          R"(<EDIT projectID="1/2"><PITCHSEQUENCE><PITCH start="4" pitch="60"/></PITCHSEQUENCE>
               <MARKERTRACK trackType="x"><CLIP a="1"/></MARKERTRACK><TRACK/><MARKERTRACK><CLIP a="2"/><CLIP a="3"/></MARKERTRACK></EDIT>)",
          R"(<EDIT projectID="1/2"><PITCHSEQUENCE><PITCH startBeat="4" pitch="60"/></PITCHSEQUENCE>
               <MARKERTRACK><CLIP a="1"/><CLIP a="2"/><CLIP a="3"/></MARKERTRACK><TRACK/></EDIT>)" },
    });
}

TEST (OldEditConversion, ConvertsPluginDataAndStepClips)
{
    expectConversions ({
        { "plugin data and step clip layout",
          R"(<EDIT projectID="1/2"><TRACK><PLUGIN type="vst"><VSTDATA>  abc==
             </VSTDATA></PLUGIN>
               <CLIP type="sequencer"><CHANNEL noteNumber="36" noteValue="100"/><PATTERN><CHANNEL> 1010 </CHANNEL></PATTERN></CLIP>
             </TRACK></EDIT>)",
          R"(<EDIT projectID="1/2"><TRACK><PLUGIN type="vst" state="abc=="><MODIFIERASSIGNMENTS/></PLUGIN>
               <CLIP type="sequencer"><CHANNELS><CHANNEL note="36" velocity="100"/></CHANNELS>
                                      <PATTERNS><PATTERN><CHANNEL pattern="1010"/></PATTERN></PATTERNS></CLIP>
             </TRACK></EDIT>)" },
    });

    struct AuxCase { const char* gain; double expected; };

    for (auto c : { AuxCase { "-100", 0.0 }, AuxCase { "-120", 0.0 }, AuxCase { "6", 1.0 }, AuxCase { "0", std::exp (-0.3) } })
    {
        auto xml = converted (juce::String ("<EDIT projectID=\"1/2\"><MASTERPLUGINS><PLUGIN type=\"auxsend\" gain=\"")
                                + c.gain + "\"/></MASTERPLUGINS></EDIT>");
        auto* send = xml->getChildByName ("MASTERPLUGINS")->getChildByName ("PLUGIN");
        EXPECT_FALSE (send->hasAttribute ("gain")) << c.gain;
        EXPECT_NEAR (send->getDoubleAttribute ("auxSendSliderPos", -1.0), c.expected, 1.0e-6) << c.gain;
    }
}

TEST (OldEditConversion, NormalisesTrackTags)
{
    expectConversions ({
        { "commas, underscores, padding and empty entries",
          R"(<EDIT projectID="1/2"><TRACK tags="_drums_, bass ,,keys"/><FOLDERTRACK tags="a|__b_| |c"><TRACK tags="x,y"/></FOLDERTRACK>
               <OTHER><TRACK tags="p,q"/></OTHER></EDIT>)",
          R"(<EDIT projectID="1/2"><TRACK tags="drums|bass|keys"/><FOLDERTRACK tags="a|b|c"><TRACK tags="x|y"/></FOLDERTRACK>
               <OTHER><TRACK tags="p,q"/></OTHER></EDIT>)" },
    });
}

TEST (OldEditConversion, NestsTracksByParentIDButNeverInsideThemselves)
{
    expectConversions ({
        { "a track moves into the folder its parentId names",
          R"(<EDIT projectID="1/2"><FOLDERTRACK mediaId="5"/><TRACK mediaId="6" parentId="5"/></EDIT>)",
          R"(<EDIT projectID="1/2"><FOLDERTRACK mediaId="5"><TRACK mediaId="6"/></FOLDERTRACK></EDIT>)" },

        { "an unknown parent leaves the track in place",
          R"(<EDIT projectID="1/2"><TRACK mediaId="6" parentId="99"/><TRACK mediaId="7"/></EDIT>)",
          R"(<EDIT projectID="1/2"><TRACK mediaId="6"/><TRACK mediaId="7"/></EDIT>)" },

        { "a track naming itself stays where it is",
          R"(<EDIT projectID="1/2"><FOLDERTRACK mediaId="6" parentId="6"/></EDIT>)",
          R"(<EDIT projectID="1/2"><FOLDERTRACK mediaId="6"/></EDIT>)" },

        { "a folder naming a track inside it stays where it is",
          R"(<EDIT projectID="1/2"><FOLDERTRACK mediaId="5" parentId="7"><FOLDERTRACK mediaId="6"><TRACK mediaId="7"/></FOLDERTRACK></FOLDERTRACK></EDIT>)",
          R"(<EDIT projectID="1/2"><FOLDERTRACK mediaId="5"><FOLDERTRACK mediaId="6"><TRACK mediaId="7"/></FOLDERTRACK></FOLDERTRACK></EDIT>)" },

        { "two folders naming each other: the first moves, the second would then contain itself",
          R"(<EDIT projectID="1/2"><FOLDERTRACK mediaId="5" parentId="6"/><FOLDERTRACK mediaId="6" parentId="5"/></EDIT>)",
          R"(<EDIT projectID="1/2"><FOLDERTRACK mediaId="6"><FOLDERTRACK mediaId="5"/></FOLDERTRACK></EDIT>)" },
    });
}

TEST (OldEditConversion, TurnsOldLFOsIntoModifiersAndAssignments)
{
    expectConversions ({
        { "track LFOs and plugin LFO sources",
          R"(<EDIT projectID="1/2"><TRACK><LFOS><LFO beat="2" intensity="25" phase="90"/><LFO sync="0" frequency="4"/></LFOS>
               <PLUGIN><AUTOMATIONSOURCE lfoSource="7" paramName="cutoff"/><AUTOMATIONSOURCE other="1"/></PLUGIN></TRACK></EDIT>)",
          R"(<EDIT projectID="1/2"><TRACK>
               <PLUGIN><AUTOMATIONSOURCE other="1"/><MODIFIERASSIGNMENTS><LFO source="7" paramID="cutoff" value="1.0"/></MODIFIERASSIGNMENTS></PLUGIN>
               <MODIFIERS><LFO beat="2" intensity="25" phase="0.25" syncType="1" depth="0.25" rateType="3.0" rate="1.0"/>
                          <LFO sync="0" frequency="4" syncType="1" depth="0.5" phase="0.0" rateType="0" rate="4.0"/></MODIFIERS>
             </TRACK></EDIT>)" },
    });
}

TEST (OldEditConversion, RenamesAttributesAndTypesAndRenumbersIDsOfOldEdits)
{
    expectConversions ({
        { "an old edit",
          R"(<EDIT appVersion="Kestrova 1" mediaId="3/7">
               <TRACK name="T" mediaId="12" maxNumChannels="8" ghostTracks="12|13">
                 <CLIP type="wave" mediaId="40" groupId="12" markerId="3"/><CLIP type="pitch" mediaId="41"/>
               </TRACK>
               <TRACK mediaId="13"/>
               <MASTERFILTERS><FILTER type="volume"/></MASTERFILTERS>
               <FILTERCONNECTION src="0/0" dst="0/0"/>
               <DEVICESEX><INPUTDEVICE name="Lead Vox M"/><INPUTDEVICE name="Mic 1"/><INPUTDEVICE name="Gtr A"/></DEVICESEX>
               <TAKE mediaId="2/3"/>
             </EDIT>)",
          R"(<EDIT appVersion="Kestrova 1" projectID="3/7">
               <TRACK id="1001" name="T" mpeMode="1" ghostTracks="1001,1004">
                 <AUDIOCLIP id="1002" groupID="1001" markerID="3"/><CLIP id="1003" type="pitch"/>
               </TRACK>
               <TRACK id="1004"/>
               <MASTERPLUGINS><PLUGIN type="volume"><MODIFIERASSIGNMENTS/></PLUGIN></MASTERPLUGINS>
               <CONNECTION src="0" dst="0"/>
               <INPUTDEVICES><INPUTDEVICE sourceTrack="Lead Vox" type="MIDI"/><INPUTDEVICE name="Mic 1"/>
                             <INPUTDEVICE sourceTrack="Gtr" type="audio"/></INPUTDEVICES>
               <TAKE source="2/3"/>
             </EDIT>)" },

        { "a current edit keeps its ids and types and only loses fps",
          R"(<EDIT projectID="1/2" fps="25"><TRACK id="5" tags="a"><PLUGIN id="6" type="volume"/><CLIP type="wave" mediaId="8"/></TRACK>
               <FOLDERTRACK id="7"/></EDIT>)",
          R"(<EDIT projectID="1/2"><TRACK id="5" tags="a"><PLUGIN id="6" type="volume"><MODIFIERASSIGNMENTS/></PLUGIN>
               <CLIP type="wave" mediaId="8"/></TRACK><FOLDERTRACK id="7"/></EDIT>)" },

        { "a stored state that is not an edit gets the id and type pass only",
          R"(<TRACK mediaId="9" fps="25"><CLIP type="midi" mediaId="10"/></TRACK>)",
          R"(<TRACK id="1001" fps="25"><MIDICLIP id="1002"/></TRACK>)" },
    });

    auto xml = converted (R"(<EDIT mediaId="3/7" name="e" appVersion="v2"><TRACK name="T" mediaId="12"/></EDIT>)");
    EXPECT_EQ (attributeNames (*xml), juce::StringArray ({ "appVersion", "projectID", "name" }));
    EXPECT_EQ (attributeNames (*xml->getFirstChildElement()), juce::StringArray ({ "id", "name" }));
}

TEST (OldEditConversion, TranslatesOldTimecodeFormats)
{
    struct FormatCase { const char* attributes; const char* expected; };

    const FormatCase cases[] =
    {
        { R"(timecodeFormat="milliseconds")",       "seconds" },
        { R"(timecodeFormat="0")",                  "seconds" },
        { R"(timecodeFormat="1")",                  "beats" },
        { R"(timecodeFormat="2")",                  "fps24" },
        { R"(timecodeFormat="3")",                  "fps25" },
        { R"(timecodeFormat="4")",                  "fps30" },
        { R"(timecodeFormat="frames" fps="25")",    "fps25" },
        { R"(timecodeFormat="frames" fps="29")",    "frames" },
        { R"(timecodeFormat="fps30")",              "fps30" },
        { R"(fps="24")",                            "" },
    };

    for (auto& c : cases)
    {
        for (auto* projectID : { R"( projectID="1/2")", "" })
        {
            auto xml = converted (juce::String ("<EDIT ") + c.attributes + projectID + "/>");
            EXPECT_EQ (xml->getStringAttribute ("timecodeFormat"), c.expected) << c.attributes << projectID;
            EXPECT_FALSE (xml->hasAttribute ("fps")) << c.attributes;
        }
    }
}

//==============================================================================
TEST (OldMidiConversion, RescalesOldSequencesFromSecondsToBeats)
{
    struct MidiCase
    {
        const char* what;
        const char* tempoSequence;
        const char* clipAttributes;
        const char* expectedNote;
    };

    const MidiCase cases[] =
    {
        { "120 bpm",                    R"(<TEMPOSEQUENCE bpm="120"/>)", "",                 R"(<NOTE p="60" b="2.0" l="1.0"/>)" },
        { "120 bpm at double speed",    R"(<TEMPOSEQUENCE bpm="120"/>)", R"(speed="2")",     R"(<NOTE p="60" b="1.0" l="0.5"/>)" },
        { "no tempo sequence",          "",                              "",                 R"(<NOTE p="60" t="1" l="0.5"/>)" },
        { "a tempo sequence without bpm", "<TEMPOSEQUENCE/>",            "",                 R"(<NOTE p="60" t="1" l="0.5"/>)" },
        { "a clip speed of 0",          R"(<TEMPOSEQUENCE bpm="120"/>)", R"(speed="0")",     R"(<NOTE p="60" t="1" l="0.5"/>)" },
    };

    for (auto& c : cases)
    {
        auto xml = juce::parseXML (juce::String ("<EDIT>") + c.tempoSequence + "<TRACK><CLIP " + c.clipAttributes
                                     + R"(><MIDISEQUENCE><NOTE p="60" t="1" l="0.5"/></MIDISEQUENCE></CLIP></TRACK></EDIT>)");
        OldEditConversion::convertMidiVersion (*xml);

        auto* note = xml->getChildByName ("TRACK")->getChildByName ("CLIP")->getChildByName ("MIDISEQUENCE")->getFirstChildElement();
        auto expected = juce::parseXML (c.expectedNote);
        EXPECT_TRUE (note->isEquivalentTo (expected.get(), true)) << c.what << ": " << compact (*note);
    }

    auto xml = juce::parseXML (R"(<EDIT><TEMPOSEQUENCE bpm="60"/>
        <TRACK><CLIP><MIDISEQUENCE><CONTROL type="7" time="3"/><SYSEX time="3"/><NOTE t="-1" l="-2"/></MIDISEQUENCE>
                     <MIDISEQUENCE ver="1"><NOTE t="1" l="1"/></MIDISEQUENCE>
                     <GROUP><MIDISEQUENCE><NOTE t="2" l="1"/></MIDISEQUENCE></GROUP></CLIP></TRACK>
        <FOLDERTRACK><CLIP><MIDISEQUENCE><NOTE t="1" l="1"/></MIDISEQUENCE></CLIP></FOLDERTRACK></EDIT>)");
    OldEditConversion::convertMidiVersion (*xml);

    auto expected = juce::parseXML (R"(<EDIT><TEMPOSEQUENCE bpm="60"/>
        <TRACK><CLIP><MIDISEQUENCE><CONTROL type="7" b="3.0"/><SYSEX time="3.0"/><NOTE b="-1.0" l="0.0"/></MIDISEQUENCE>
                     <MIDISEQUENCE ver="1"><NOTE t="1" l="1"/></MIDISEQUENCE>
                     <GROUP><MIDISEQUENCE><NOTE b="2.0" l="1.0"/></MIDISEQUENCE></GROUP></CLIP></TRACK>
        <FOLDERTRACK><CLIP><MIDISEQUENCE><NOTE t="1" l="1"/></MIDISEQUENCE></CLIP></FOLDERTRACK></EDIT>)");
    EXPECT_TRUE (xml->isEquivalentTo (expected.get(), true)) << compact (*xml);
}

TEST (OldMidiConversion, TurnsNoteExpressionSequencesIntoExpressionChildrenOnce)
{
    auto xml = juce::parseXML (R"(<EDIT><TEMPOSEQUENCE bpm="120"/><TRACK><CLIP><MIDISEQUENCE ver="1"><NOTE b="0" l="1"><NA><MIDISEQUENCE>
        <CONTROL type="4101" val="0" b="0.25"/><CONTROL type="4101" val="16383" b="0.5"/><CONTROL type="4101" val="20000"/>
        <CONTROL type="4103" val="16383" b="1"/><CONTROL type="71" val="8192"/><CONTROL type="7" val="3"/>
        </MIDISEQUENCE></NA></NOTE></MIDISEQUENCE></CLIP></TRACK></EDIT>)");

    OldEditConversion::convertMidiVersion (*xml);
    OldEditConversion::convertMidiVersion (*xml);

    auto* note = xml->getChildByName ("TRACK")->getChildByName ("CLIP")->getChildByName ("MIDISEQUENCE")->getChildByName ("NOTE");

    struct Expression { const char* type; double beat; double value; };
    const Expression expected[] =
    {
        { "PITCHBEND", 0.25, -48.0 }, { "PITCHBEND", 0.5, 48.0 }, { "PITCHBEND", 0.0, 48.0 },
        { "PRESSURE", 1.0, 1.0 }, { "TIMBRE", 0.0, 8192.0 / 16383.0 }
    };

    // The NA sequence stays, marked as converted, followed by one child per expression event.
    ASSERT_EQ (note->getNumChildElements(), 1 + (int) std::size (expected)) << compact (*note);
    EXPECT_TRUE (note->getChildElement (0)->getChildByName ("MIDISEQUENCE")->getBoolAttribute ("converted"));

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        auto* child = note->getChildElement (i + 1);
        EXPECT_EQ (child->getTagName(), expected[i].type) << i;
        EXPECT_DOUBLE_EQ (child->getDoubleAttribute ("b"), expected[i].beat) << i;
        EXPECT_NEAR (child->getDoubleAttribute ("v"), expected[i].value, 1.0e-6) << i;
    }
}

TEST (OldMidiConversion, ConvertsOldEditMidiThroughTheWholeConversion)
{
    expectConversions ({
        { "an old MIDI clip: the expression child gives the initial pressure, the old initial bend replaces nothing",
          R"(<EDIT><TEMPOSEQUENCE bpm="120"/><TRACK><CLIP type="midi">
               <MIDISEQUENCE><NOTE p="60" t="1" l="0.5" noteOffVelocity="64" initialTimbre="0.5" initialPressure="0" initialPitchbend="2">
                 <NA><MIDISEQUENCE><CONTROL type="4103" val="16383" b="0.5"/></MIDISEQUENCE></NA></NOTE>
               <NOTE p="61" t="2" l="1" initialTimbre="0.7"/></MIDISEQUENCE></CLIP></TRACK></EDIT>)",
          R"(<EDIT><TEMPOSEQUENCE bpm="120"/><TRACK><MIDICLIP>
               <SEQUENCE><NOTE p="60" b="2.0" l="1.0" lift="64" pres="1.0" bend="2">
                 <NA><SEQUENCE converted="1"><CONTROL type="4103" val="16383" b="0.5"/></SEQUENCE></NA>
                 <PRESSURE b="0.5" v="1.0"/></NOTE>
               <NOTE p="61" b="4.0" l="2.0" timb="0.7"/></SEQUENCE></MIDICLIP></TRACK></EDIT>)" },

        { "initial expression comes from the first expression children unless the note has a bend",
          R"(<EDIT projectID="1/2"><TRACK><CLIP><MIDISEQUENCE ver="1">
               <NOTE><TIMBRE v="0.3"/><TIMBRE v="0.9"/><PRESSURE v="0.4"/><PITCHBEND v="-2"/></NOTE>
               <NOTE bend="5"><TIMBRE v="0.3"/></NOTE><NOTE/></MIDISEQUENCE></CLIP></TRACK></EDIT>)",
          R"(<EDIT projectID="1/2"><TRACK><CLIP><MIDISEQUENCE ver="1">
               <NOTE timb="0.3" pres="0.4" bend="-2.0"><TIMBRE v="0.3"/><TIMBRE v="0.9"/><PRESSURE v="0.4"/><PITCHBEND v="-2"/></NOTE>
               <NOTE bend="5"><TIMBRE v="0.3"/></NOTE><NOTE/></MIDISEQUENCE></CLIP></TRACK></EDIT>)" },
    });
}

//==============================================================================
TEST (OldEditConversion, ConvertStateReturnsAConvertedCopy)
{
    EXPECT_FALSE (OldEditConversion::convertState ({}).isValid());

    auto original = juce::ValueTree::fromXml (R"(<TRACK mediaId="9" tags="a,b"><CLIP type="midi" mediaId="10"/></TRACK>)");
    auto result = OldEditConversion::convertState (original);

    EXPECT_EQ (result.getProperty (IDs::id).toString(), "1001");
    EXPECT_EQ (result.getProperty (IDs::tags).toString(), "a|b");
    EXPECT_TRUE (result.getChild (0).hasType (IDs::MIDICLIP));
    EXPECT_EQ (original.getProperty ("mediaId").toString(), "9");
}

TEST (OldEditConversion, LoadingAnOldEditFileConvertsIt)
{
    quellmark::testing::TestEngine test;
    auto file = quellmark::testing::createTemporaryFolder ("old-edit").getChildFile ("old.xml");
    ASSERT_TRUE (file.replaceWithText (R"(<EDIT appVersion="v1" timecodeFormat="3"><TRACK mediaId="77"><CLIP type="wave" mediaId="78"/></TRACK></EDIT>)"));

    auto state = loadEditFromFile (test.engine, file, ProjectItemID (1, 2));

    ASSERT_TRUE (state.hasType (IDs::EDIT));
    EXPECT_EQ (state[IDs::timecodeFormat].toString(), "fps25");
    EXPECT_EQ (state.getChild (0)[IDs::id].toString(), "1001");
    EXPECT_TRUE (state.getChild (0).getChild (0).hasType (IDs::AUDIOCLIP));
}

TEST (OldEditConversion, OldTimeSignatureSettingsSetTheFirstTempoAndTimeSignature)
{
    struct SigCase
    {
        const char* what;
        const char* edit;
        double bpm;
        int numerator, denominator;
        bool triplets, oldSettingsRemain;
    };

    const SigCase cases[] =
    {
        { "settings on a section", R"(<EDIT><TIMECODETYPE><SECTION bpm="90" timeSignature="6/8" triplets="1"/></TIMECODETYPE></EDIT>)",
          90.0, 6, 8, true, false },
        { "settings on the element", R"(<EDIT><TIMECODETYPE bpm="100" timeSignature="3/4"/></EDIT>)",
          100.0, 3, 4, false, false },
        { "no settings", R"(<EDIT><TIMECODETYPE/></EDIT>)", 120.0, 4, 4, false, false },
        { "an edit with a tempo sequence is left alone",
          R"(<EDIT><TEMPOSEQUENCE><TEMPO startBeat="0" bpm="140" curve="1"/><TIMESIG numerator="5" denominator="4"/></TEMPOSEQUENCE>
                   <TIMECODETYPE bpm="90" timeSignature="6/8"/></EDIT>)",
          140.0, 5, 4, false, true },
    };

    quellmark::testing::TestEngine test;

    for (auto& c : cases)
    {
        auto edit = test.createEdit (juce::ValueTree::fromXml (c.edit));
        auto& tempos = edit->getTempoSequence();

        ASSERT_NE (tempos.getTempo (0), nullptr) << c.what;
        ASSERT_NE (tempos.getTimeSig (0), nullptr) << c.what;
        EXPECT_DOUBLE_EQ (tempos.getTempo (0)->bpm.get(), c.bpm) << c.what;
        EXPECT_EQ (tempos.getTimeSig (0)->numerator.get(), c.numerator) << c.what;
        EXPECT_EQ (tempos.getTimeSig (0)->denominator.get(), c.denominator) << c.what;
        EXPECT_EQ (tempos.getTimeSig (0)->triplets.get(), c.triplets) << c.what;
        EXPECT_EQ (edit->state.getChildWithName (IDs::TIMECODETYPE).isValid(), c.oldSettingsRemain) << c.what;
    }
}

TEST (OldEditConversion, AnOldVideoPathBecomesAVideoItemOfTheEditsProject)
{
    quellmark::testing::TestEngine test;
    juce::ReferenceCountedObjectPtr<Project> project (new Project (test.engine, 0x42, {}));

    auto folder = quellmark::testing::createTemporaryFolder ("old-video");
    const auto movie = folder.getChildFile ("Holiday Clip.mov");
    ASSERT_TRUE (movie.replaceWithText ("not really a film"));

    struct VideoCase { const char* what; juce::String path; int projectID; bool expectItem; };

    const VideoCase cases[] =
    {
        { "an existing file",                   movie.getFullPathName(),                                    0x42, true },
        { "a missing file",                     folder.getChildFile ("gone.mov").getFullPathName(),        0x42, false },
        { "a relative path",                    "Holiday Clip.mov",                                         0x42, false },
        { "an edit outside any open project",   movie.getFullPathName(),                                    0x43, false },
    };

    for (auto& c : cases)
    {
        juce::ValueTree state (IDs::EDIT);
        juce::ValueTree video (IDs::VIDEO);
        video.setProperty (IDs::videoFile, c.path, nullptr);
        state.addChild (video, -1, nullptr);

        Edit::CreationOptions options { test.engine, state };
        options.editProjectItemID = ProjectItemID (c.projectID, 7);
        Edit edit (options);

        const auto source = ProjectItemID::fromString (video[IDs::videoSource].toString());
        EXPECT_EQ (source.isValid(), c.expectItem) << c.what;
        EXPECT_EQ (video[IDs::videoFile].toString(), c.path) << c.what;

        if (c.expectItem)
        {
            auto item = project->getProjectItemForID (source);
            ASSERT_NE (item, nullptr) << c.what;
            EXPECT_EQ (item->getType(), "video");
            EXPECT_EQ (item->getName(), "Holiday Clip");
            EXPECT_EQ (item->getSourceFile(), movie);
        }
    }

    EXPECT_EQ (project->getNumProjectItems(), 1);
}
