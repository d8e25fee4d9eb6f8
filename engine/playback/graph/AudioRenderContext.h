#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/utilities/Time.h"

namespace quellmark::engine
{
    class PlayHead;

    //==============================================================================
    /**
        What a node of the block-based node chain is asked to render for one block:
        where in the stream the block lies, and where in the buffers it goes.
    */
    struct AudioRenderContext
    {
        /** Bits of continuityFlags. */
        enum ContinuityFlags
        {
            lastBlockBeforeLoop = 4,    ///< the block ends at the loop end
            firstBlockOfLoop    = 8     ///< the block starts at the loop start
        };

        PlayHead* playhead = nullptr;

        /** The block's range of stream time. */
        TimeRange streamTime;

        juce::AudioBuffer<float>* destBuffer = nullptr;
        juce::AudioChannelSet destBufferChannels;
        int bufferStartSample = 0;
        int bufferNumSamples = 0;

        juce::MidiBuffer* bufferForMidiMessages = nullptr;
        /** Seconds from the block's start to the MIDI buffer's time zero. */
        double midiBufferOffset = 0.0;

        int continuityFlags = 0;
        bool isRendering = false;
    };
}
