#include "engine/model/export/RenderOptions.h"

#include "engine/utilities/identifiers/RenderIdentifiers.h"

namespace quellmark::engine
{
    RenderOptions::RenderOptions (Engine& e, const juce::ValueTree& v, juce::UndoManager* um)
        : engine (e), state (v), undoManager (um)
    {
        type.referTo (state, IDs::renderType, um, 4);
        trackList.referTo (state, IDs::renderTracks, um);
        sampleRate.referTo (state, IDs::renderSampleRate, um, 44100.0);
        bitDepth.referTo (state, IDs::renderBitDepth, um, 32);
        stereo.referTo (state, IDs::renderStereo, um, true);

        readTrackList();
        updateHash();
        state.addListener (this);
    }

    RenderOptions::~RenderOptions()
    {
        state.removeListener (this);
    }

    void RenderOptions::setRenderType (int newType)
    {
        type = newType;
    }

    void RenderOptions::setTrackIDs (const juce::Array<EditItemID>& ids)
    {
        if (ids.isEmpty())
            state.removeProperty (IDs::renderTracks, undoManager);
        else
            trackList = EditItemID::listToString (ids);

        trackList.forceUpdateOfCachedValue();
        readTrackList();
        updateHash();
    }

    void RenderOptions::readTrackList()
    {
        tracks.clearQuick();

        for (auto id : EditItemID::parseList (trackList.get()))
            if (id.isValid())
                tracks.addIfNotAlreadyThere (id);
    }

    void RenderOptions::updateHash()
    {
        // Each setting shifts in; the track ids, XORed together, go in last.
        juce::uint64 h = 0;
        h = (h << 1) ^ (juce::uint64) (juce::int64) bitDepth.get();
        h = (h << 1) ^ (juce::uint64) (juce::int64) sampleRate.get();
        h = (h << 1) ^ (juce::uint64) (stereo.get() ? 1 : 0);

        juce::uint64 ids = 0;

        for (auto id : tracks)
            ids ^= id.getRawID();

        hash = (juce::int64) (h ^ ids);
    }

    void RenderOptions::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
    {
        if (v != state)
            return;

        if (property == IDs::renderTracks)
        {
            trackList.forceUpdateOfCachedValue();
            readTrackList();
            updateHash();
        }
        else if (property == IDs::renderSampleRate || property == IDs::renderBitDepth
                 || property == IDs::renderStereo)
        {
            // Our own cached values may not have heard of the change yet.
            sampleRate.forceUpdateOfCachedValue();
            bitDepth.forceUpdateOfCachedValue();
            stereo.forceUpdateOfCachedValue();
            updateHash();
        }
    }
}
