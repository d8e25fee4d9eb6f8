#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "engine/model/edit/EditItemID.h"

namespace quellmark::engine
{
    class Engine;

    //==============================================================================
    /**
        Render settings bound to a tree (an edit clip binds them to its own state):
        which tracks to render and the format of the result, with a hash of the
        settings that names the rendered file.
    */
    class RenderOptions  : private juce::ValueTree::Listener
    {
    public:
        /** Binds to an existing tree; the undo manager may be null. */
        RenderOptions (Engine&, const juce::ValueTree&, juce::UndoManager*);
        ~RenderOptions() override;

        void setRenderType (int);
        int getRenderType() const                               { return type.get(); }

        /** Sets "renderTracks" from the ids; an empty list removes the property. */
        void setTrackIDs (const juce::Array<EditItemID>&);
        const juce::Array<EditItemID>& getTrackIDs() const      { return tracks; }
        int getNumTracks() const                                { return tracks.size(); }

        double getSampleRate() const                            { return sampleRate.get(); }
        int getBitDepth() const                                 { return bitDepth.get(); }
        bool isStereo() const                                   { return stereo.get(); }

        /** Recomputes the hash from the chosen tracks and the format settings. */
        void updateHash();
        juce::int64 getHash() const noexcept                    { return hash; }

        Engine& engine;
        juce::ValueTree state;

    private:
        juce::UndoManager* undoManager;
        juce::CachedValue<int> type, bitDepth;
        juce::CachedValue<juce::String> trackList;
        juce::CachedValue<double> sampleRate;
        juce::CachedValue<bool> stereo;

        juce::Array<EditItemID> tracks;
        juce::int64 hash = 0;

        void readTrackList();
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderOptions)
    };
}
