#pragma once

#include "engine/model/edit/EditItemID.h"
#include "engine/plugins/Plugin.h"

#include <memory>

namespace quellmark::engine
{
    class AudioTrack;

    //==============================================================================
    /**
        Marks how far an audio track's individual freeze reaches: the plugins before it
        are rendered into the freeze file, the plugins from it on keep running live.

        It remembers where it sits in its track's plugin list. When it finds itself
        somewhere else while the track is individually frozen, what the file holds no
        longer matches the chain, so it drops the freeze and asks for a new one.
    */
    class FreezePointPlugin  : public Plugin
    {
    public:
        explicit FreezePointPlugin (const PluginCreationInfo&);
        ~FreezePointPlugin() override;

        static const char* xmlTypeName;

        /** A new PLUGIN state of this type. */
        static juce::ValueTree create();

        juce::String getName() const override;
        juce::String getPluginType() override                   { return xmlTypeName; }

        /** The master track has no freeze to mark. */
        bool canBeAddedToMasterTrack() override                 { return false; }

        /** The audio track whose list holds the plugin, or null. */
        AudioTrack* getOwnerAudioTrack() const;

        /** Records the plugin's present index in its list as the one it belongs at. */
        void updateIndexRecord();

        /** Compares the present index with the recorded one and re-freezes when it moved
            on an individually frozen track; then records it. Message thread. */
        void checkIndex();

        //==============================================================================
        /**
            Lives while the plugin is put into a list. At its end, when the plugin came
            from an individually frozen track (or from no track) and now sits on another
            audio track that is not group-frozen, that track is asked to freeze when the
            "autoFreeze" setting is on (the default); then the plugin's index record follows
            its new place.
        */
        class InsertionScope
        {
        public:
            explicit InsertionScope (FreezePointPlugin&);
            ~InsertionScope();

        private:
            Plugin::Ptr plugin;
            EditItemID previousTrackID;
            bool previousTrackWasFrozen = false;

            JUCE_DECLARE_NON_COPYABLE (InsertionScope)
        };

    private:
        struct IndexWatcher;
        std::unique_ptr<IndexWatcher> indexWatcher;
        int recordedIndex = -1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FreezePointPlugin)
    };
}
