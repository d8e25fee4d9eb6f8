#include "engine/model/edit/TimecodeDisplayFormat.h"
#include "engine/playback/devices/DeviceManager.h"
#include "engine/playback/devices/MidiOutputDevice.h"
#include "engine/playback/devices/PhysicalMidiInputDevice.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/TransportIdentifiers.h"

using namespace quellmark::engine;

TEST (MidiDeviceTests, PortNamesAreMadeUniqueIgnoringCaseAndLeavingTheFirstAlone)
{
    auto names = DeviceManager::makePortNamesUnique ({ "X", "Y", "x", "X" });
    EXPECT_EQ (names, juce::StringArray ({ "X", "Y", "x (2)", "X (3)" }));
}

TEST (MidiDeviceTests, DeviceIDsAreStableHashesThatTellMidiFromWaveOutputs)
{
    EXPECT_EQ (OutputDevice::hashDeviceIDText (""), "0");
    EXPECT_EQ (OutputDevice::hashDeviceIDText ("a"), "61");
    EXPECT_EQ (OutputDevice::hashDeviceIDText ("polygenelubricants"), "80000000");   // top bit set: eight digits

    quellmark::testing::TestEngine testEngine;
    MidiOutputDevice a (testEngine.engine, "Synth", -1), b (testEngine.engine, "Synth", -1);
    EXPECT_EQ (a.getDeviceID(), b.getDeviceID());
    EXPECT_EQ (a.getDeviceID(), OutputDevice::hashDeviceIDText ("Synth" + TRANS ("MIDI")));
}

TEST (MidiDeviceTests, OutputsWithoutAPortOpenAndCloseWithTheirEnabledState)
{
    quellmark::testing::TestEngine testEngine;
    MidiOutputDevice output (testEngine.engine, "Out", -1);
    EXPECT_TRUE (output.isEnabled());
    EXPECT_FALSE (output.isOpen());

    // The first call acts although the device already counts as enabled.
    output.setEnabled (true);
    EXPECT_TRUE (output.isOpen());

    output.setEnabled (false);
    EXPECT_FALSE (output.isEnabled());
    EXPECT_FALSE (output.isOpen());

    // A port index the system doesn't have fails and leaves the device disabled.
    MidiOutputDevice missing (testEngine.engine, "Missing", 100000);
    missing.setEnabled (true);
    EXPECT_FALSE (missing.isEnabled());
    EXPECT_FALSE (missing.isOpen());

    PhysicalMidiInputDevice input (testEngine.engine, "In", 100000);
    EXPECT_TRUE (input.isMidi());
    EXPECT_EQ (input.getDeviceKind(), InputDevice::midiInput);
    input.setEnabled (true);
    EXPECT_FALSE (input.isEnabled());
}

TEST (MidiDeviceTests, TimecodeGeneratorFollowsTheEditsFrameRateAndOffset)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();
    edit->state.getChildWithName (IDs::TRANSPORT).setProperty (IDs::midiTimecodeOffset, 2.5, nullptr);

    struct Case { TimecodeType type; int fps, rateCode; };

    for (auto c : { Case { TimecodeType::fps25, 25, 1 }, Case { TimecodeType::fps30, 30, 3 },
                    Case { TimecodeType::fps24, 24, 0 }, Case { TimecodeType::barsBeats, 24, 0 } })
    {
        edit->changeTimecodeFormat ({ c.type });
        MidiTimecodeGenerator generator;
        generator.setFrameRate (edit.get());
        EXPECT_EQ (generator.getFramesPerSecond(), c.fps);
        EXPECT_EQ (generator.getRateCode(), c.rateCode);
        EXPECT_DOUBLE_EQ (generator.getQuarterFrameLength(), 1.0 / (c.fps * 4));
        EXPECT_DOUBLE_EQ (generator.getOffset(), 2.5);

        generator.setFrameRate (nullptr);
        EXPECT_EQ (generator.getFramesPerSecond(), 24);
        EXPECT_EQ (generator.getRateCode(), 0);
        EXPECT_DOUBLE_EQ (generator.getQuarterFrameLength(), 0.1);
        EXPECT_DOUBLE_EQ (generator.getOffset(), 0.0);
    }
}

TEST (MidiDeviceTests, ClosingTheDevicesEmptiesTheMidiLists)
{
    quellmark::testing::TestEngine testEngine;
    auto& dm = testEngine.engine.getDeviceManager();
    dm.addMidiInputDevice (std::make_unique<PhysicalMidiInputDevice> (testEngine.engine, "In", -1));
    dm.addMidiOutputDevice (std::make_unique<MidiOutputDevice> (testEngine.engine, "Out", -1));
    EXPECT_EQ (dm.getNumMidiInDevices(), 1);
    EXPECT_EQ (dm.getMidiInputAt (0)->getName(), "In");
    EXPECT_EQ (dm.getMidiInputAt (1), nullptr);
    EXPECT_EQ (dm.getNumMidiOutDevices(), 1);

    dm.closeDevices();
    EXPECT_EQ (dm.getNumMidiInDevices(), 0);
    EXPECT_EQ (dm.getNumMidiOutDevices(), 0);
}
