#include "engine/model/edit/TimecodeDisplayFormat.h"
#include "engine/playback/AbletonLink.h"
#include "engine/playback/TransportControl.h"
#include "engine/playback/devices/DeviceManager.h"
#include "engine/playback/devices/MidiOutputDevice.h"
#include "engine/playback/devices/PhysicalMidiInputDevice.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/TransportIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    /** A test engine with an edit, and
        MIDI devices made by the test. */
    struct TimecodeEdit  : public quellmark::testing::TestEngine
    {
        TimecodeEdit()
            : TestEngine ("timecode-edit")
        {
            edit = createEdit();
        }

        PhysicalMidiInputDevice& addInput (const juce::String& name)
        {
            auto device = std::make_unique<PhysicalMidiInputDevice> (engine, name, -1);
            auto& d = *device;
            engine.getDeviceManager().addMidiInputDevice (std::move (device));
            return d;
        }

        MidiOutputDevice& addOutput (const juce::String& name)
        {
            auto device = std::make_unique<MidiOutputDevice> (engine, name, -1);
            auto& d = *device;
            engine.getDeviceManager().addMidiOutputDevice (std::move (device));
            return d;
        }

        juce::ValueTree transportState() const     { return edit->state.getChildWithName (IDs::TRANSPORT); }

        std::unique_ptr<Edit> edit;
    };
}

TEST (EditMidiTimecodeTests, DevicesAreFoundByNameFromTheLastOneWithAFallbackOnlyForTheTimecodeSource)
{
    TimecodeEdit t;
    EXPECT_EQ (t.edit->getCurrentMidiTimecodeSource(), nullptr);

    auto& first = t.addInput ("A");
    auto& b1 = t.addInput ("B");
    auto& b2 = t.addInput ("B");
    auto& out1 = t.addOutput ("O");
    auto& out2 = t.addOutput ("O");
    juce::ignoreUnused (b1, out1);

    // Nothing stored: the timecode source falls back to the first input, machine control doesn't.
    EXPECT_EQ (t.edit->getCurrentMidiTimecodeSource(), &first);
    EXPECT_EQ (t.edit->getCurrentMidiMachineControlSource(), nullptr);
    EXPECT_EQ (t.edit->getCurrentMidiMachineControlDest(), nullptr);

    t.transportState().setProperty (IDs::midiTimecodeSourceDevice, "B", nullptr);
    t.transportState().setProperty (IDs::midiMachineControlSourceDevice, "B", nullptr);
    t.transportState().setProperty (IDs::midiMachineControlDestDevice, "O", nullptr);
    EXPECT_EQ (t.edit->getCurrentMidiTimecodeSource(), &b2);
    EXPECT_EQ (t.edit->getCurrentMidiMachineControlSource(), &b2);
    EXPECT_EQ (t.edit->getCurrentMidiMachineControlDest(), &out2);

    t.transportState().setProperty (IDs::midiTimecodeSourceDevice, "Gone", nullptr);
    t.transportState().setProperty (IDs::midiMachineControlSourceDevice, "Gone", nullptr);
    EXPECT_EQ (t.edit->getCurrentMidiTimecodeSource(), &first);
    EXPECT_EQ (t.edit->getCurrentMidiMachineControlSource(), nullptr);
}

TEST (EditMidiTimecodeTests, SwitchingSyncOnWithoutInputsWarnsAndStillStoresTheSwitch)
{
    TimecodeEdit t;
    t.edit->enableTimecodeSync (true);
    EXPECT_TRUE (t.edit->isTimecodeSyncEnabled());
    EXPECT_TRUE ((bool) t.transportState()[IDs::midiTimecodeEnabled]);
    EXPECT_EQ (t.ui.warningMessages, juce::StringArray ("No MIDI input was selected to be the timecode source"));

    // Switching on what is already on does nothing, not even warn again.
    t.edit->enableTimecodeSync (true);
    EXPECT_EQ (t.ui.warningMessages.size(), 1);

    // With an input, switching on stores the chosen source's name and warns of nothing.
    t.edit->enableTimecodeSync (false);
    auto& input = t.addInput ("In");
    t.edit->enableTimecodeSync (true);
    EXPECT_EQ (t.ui.warningMessages.size(), 1);
    EXPECT_EQ (t.transportState()[IDs::midiTimecodeSourceDevice].toString(), "In");
    EXPECT_TRUE (input.isTimecodeSource.load());
    EXPECT_TRUE (t.edit->isPlaybackRestartPending());
}

TEST (EditMidiTimecodeTests, SettersStoreOrRemoveTheNameAndUpdateTheDeviceFlags)
{
    TimecodeEdit t;
    auto& a = t.addInput ("A");
    auto& b = t.addInput ("B");
    auto& out = t.addOutput ("O");
    auto& other = t.addOutput ("P");
    out.setEnabled (true);
    other.setEnabled (false);
    t.edit->changeTimecodeFormat ({ TimecodeType::fps25 });
    t.transportState().setProperty (IDs::midiTimecodeIgnoringHours, true, nullptr);

    // Timecode not enabled: the timecode flag stays off, machine control doesn't need it.
    t.edit->setMidiTimecodeSource (&b);
    t.edit->setMidiMachineControlSource (&a);
    t.edit->setMidiMachineControlDest (&out);
    EXPECT_EQ (t.transportState()[IDs::midiTimecodeSourceDevice].toString(), "B");
    EXPECT_FALSE (b.isTimecodeSource.load());
    EXPECT_TRUE (a.isMachineControlSource.load());
    EXPECT_FALSE (b.isMachineControlSource.load());
    EXPECT_TRUE (a.ignoresTimecodeHours.load() && b.ignoresTimecodeHours.load());
    EXPECT_TRUE (out.sendsMachineControl.load());
    EXPECT_FALSE (other.sendsMachineControl.load());

    // Only open outputs have their timecode generator set up for the edit.
    EXPECT_EQ (out.getTimecodeGenerator().getFramesPerSecond(), 25);
    EXPECT_EQ (other.getTimecodeGenerator().getFramesPerSecond(), 24);

    t.edit->enableTimecodeSync (true);
    EXPECT_TRUE (b.isTimecodeSource.load());
    EXPECT_FALSE (a.isTimecodeSource.load());

    // Null removes the property and clears the flags.
    t.edit->setMidiTimecodeSource (nullptr);
    t.edit->setMidiMachineControlSource (nullptr);
    t.edit->setMidiMachineControlDest (nullptr);
    EXPECT_FALSE (t.transportState().hasProperty (IDs::midiTimecodeSourceDevice));
    EXPECT_FALSE (t.transportState().hasProperty (IDs::midiMachineControlSourceDevice));
    EXPECT_FALSE (t.transportState().hasProperty (IDs::midiMachineControlDestDevice));
    EXPECT_FALSE (b.isTimecodeSource.load());
    EXPECT_FALSE (a.isMachineControlSource.load());
    EXPECT_FALSE (out.sendsMachineControl.load());
}

TEST (EditMidiTimecodeTests, TheTempoSyncObjectExistsBeforeAnyRequestAndStaysTheSame)
{
    quellmark::testing::TestEngine testEngine;

    // Built on a background thread, as when loading: the object is still made on the
    // message thread during construction.
    std::unique_ptr<Edit> edit;
    std::atomic<bool> built { false };
    juce::Thread::launch ([&] { edit = testEngine.createEdit(); built = true; });
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return built.load(); }));

    auto* link = &edit->getAbletonLink();
    EXPECT_EQ (&link->transport, &edit->getTransport());

    AbletonLink* fromOtherThread = nullptr;
    std::atomic<bool> asked { false };
    juce::Thread::launch ([&] { fromOtherThread = &edit->getAbletonLink(); asked = true; });
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return asked.load(); }));
    EXPECT_EQ (fromOtherThread, link);
    EXPECT_EQ (&edit->getAbletonLink(), link);
}
