#pragma once

#include "engine/model/automation/AutomatableEditItem.h"
#include "engine/model/automation/MacroParameterList.h"
#include "engine/model/edit/Exportable.h"
#include "engine/selection/Selectable.h"

#include "engine/utilities/Time.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace quellmark::engine
{
    class PluginList;

    /** What a plugin is made from: its edit and its PLUGIN state. A new plugin
        (one just inserted rather than loaded) may set up its state further. */
    struct PluginCreationInfo
    {
        Edit& edit;
        juce::ValueTree state;
        bool isNewPlugin = false;
    };

    /** What a plugin is prepared for: where playback starts and the stream's shape. */
    struct PluginInitialisationInfo
    {
        TimePosition startTime;
        double sampleRate = 44100.0;
        int blockSizeSamples = 512;
    };

    /** One block for a plugin to process. Only the samples from the start sample on,
        and only the channels of the channel set, belong to the block. */
    struct PluginRenderContext
    {
        juce::AudioBuffer<float>* destBuffer = nullptr;
        juce::AudioChannelSet destBufferChannels;
        int bufferStartSample = 0;
        int bufferNumSamples = 0;

        /** MIDI for the block, or null; its times are relative to the offset. */
        juce::MidiBuffer* bufferForMidiMessages = nullptr;
        double midiBufferOffset = 0.0;

        /** The edit time the block covers. */
        TimeRange editTime;

        bool isPlaying = false;
        bool isScrubbing = false;
        bool isRendering = false;

        /** Lets a disabled plugin still see the block (to handle its own bypass). */
        bool allowBypassedProcessing = false;
    };

    //==============================================================================
    /**
        The base of every processor on a track, a clip or the master list.

        Its state is a PLUGIN tree whose "type" names its kind; the edit's plugin cache
        makes one live plugin per state.
    */
    class Plugin  : public juce::ReferenceCountedObject,
                    public AutomatableEditItem,
                    public Selectable,
                    public MacroParameterElement,
                    public Exportable,
                    private juce::ValueTree::Listener
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Plugin>;
        using Array = juce::ReferenceCountedArray<Plugin>;

        explicit Plugin (const PluginCreationInfo&);
        ~Plugin() override;

        /** Plugins that use media files override these; by default there are none. */
        juce::Array<ItemReference> getReferencedItems() override                        { return {}; }
        void reassignReferencedItem (const ItemReference&, ProjectItemID, double) override  {}

        juce::ValueTree state;

        /** The type word stored in the state's "type". */
        virtual juce::String getPluginType() = 0;

        juce::String getSelectableDescription() override        { return getName(); }

        /** Finishes setting up what only a plugin in use needs. */
        virtual void initialiseFully() {}

        //==============================================================================
        /** Safe on any thread. */
        bool isEnabled() const noexcept                         { return enabledFlag.load (std::memory_order_relaxed); }

        /** A plugin that can't be disabled stays enabled. */
        virtual void setEnabled (bool);
        virtual bool canBeDisabled()                            { return true; }

        virtual bool canBeAddedToMasterTrack()                  { return true; }
        virtual bool canBeAddedToClip()                         { return true; }
        virtual bool takesAudioInput()                          { return true; }
        virtual bool takesMidiInput()                           { return false; }

        virtual bool hasNameForMidiNoteNumber (int /*note*/, int /*midiChannel*/, juce::String&)  { return false; }
        virtual bool hasNameForMidiProgram (int /*program*/, int /*bank*/, juce::String&)         { return false; }
        virtual bool hasNameForMidiBank (int /*bank*/, juce::String&)                            { return false; }

        /** Writes any live state that is not yet in the state tree. */
        virtual void flushPluginStateToValueTree() {}

        /** Copies the other plugin's state when this one mirrors it. */
        virtual void updateFromMirroredPlugin (Plugin&) {}

        /** The owning track's name or colour changed. */
        virtual void trackPropertiesChanged() {}

        virtual void reloadSourceFiles() {}

        //==============================================================================
        /** The list that holds this plugin, or null. */
        PluginList* getOwnerList() const noexcept               { return ownerList; }

        /** Takes the state out of its parent through the edit's undo manager; the list
            that held the plugin then lets it go. */
        virtual void deleteFromParent();
        void removeFromParent();

        //==============================================================================
        /** Prepares the plugin for playback. Calls are counted: the first one (and one
            with a new sample rate or block size) prepares it, and it stays prepared
            until as many deinitialise calls have come. Message thread. */
        void baseClassInitialise (const PluginInitialisationInfo&);
        void baseClassDeinitialise();

        /** How many baseClassInitialise calls have not been matched yet. */
        int getNumInitialisations() const noexcept              { return initialiseCount; }
        bool isInitialised() const noexcept                     { return initialiseCount > 0; }

        double getSampleRate() const noexcept                   { return sampleRate; }
        int getBlockSize() const noexcept                       { return blockSizeSamples; }

        /** Processes one block: an enabled plugin first takes its automated parameter
            values at the block's start; a disabled one leaves the block as it is unless
            bypassed processing is allowed. Audio thread; the plugin must be initialised. */
        void applyToBufferWithAutomation (const PluginRenderContext&);

        //==============================================================================
        /** Forgets any audio held from earlier blocks (a jump of the play head). */
        virtual void reset() {}

        /** The delay the plugin adds to its audio. */
        virtual double getLatencySeconds()                      { return 0.0; }

        /** By default a plugin gives as many channels as it gets, up to two. */
        virtual int getNumOutputChannelsGivenInputs (int numInputChannels)  { return juce::jmin (numInputChannels, 2); }

        virtual bool producesAudioWhenNoAudioInput()            { return isSynth(); }
        virtual bool isSynth()                                  { return false; }

        /** False for a plugin whose output goes on after its input stops (reverbs, delays). */
        virtual bool noTail()                                   { return true; }

        /** Told on the audio thread before each block with the block's edit time. */
        virtual void prepareForNextBlock (TimePosition /*editTime*/) {}

        //==============================================================================
        juce::CachedValue<bool> enabled, processing, frozen;
        juce::CachedValue<EditItemID> sidechainSourceID;

    protected:
        /** The kind's own preparation, with the stream's shape. */
        virtual void initialise (const PluginInitialisationInfo&) {}

        /** The kind's own clean-up once the last initialisation has been matched. */
        virtual void deinitialise() {}

        /** The kind's processing of one block; called only when it should process. */
        virtual void applyToBuffer (const PluginRenderContext&) {}

    private:
        int initialiseCount = 0;
        double sampleRate = 44100.0;
        int blockSizeSamples = 512;

        friend class PluginList;
        PluginList* ownerList = nullptr;
        std::atomic<bool> enabledFlag { true };

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Plugin)
    };
}
