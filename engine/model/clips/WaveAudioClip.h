#pragma once

#include "engine/model/clips/AudioClipBase.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"

namespace quellmark::engine
{
    class WaveCompManager;

    /** A clip that plays an audio file.

        A clip recorded several times over the same stretch keeps each pass as a take
        (a TAKE child of its TAKES, naming a project item); comps of those takes are
        rendered by the clip's WaveCompManager and played like any other take.
    */
    class WaveAudioClip  : public AudioClipBase
    {
    public:
        WaveAudioClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~WaveAudioClip() override;

        /** The application may search for a wave clip's missing source file. */
        bool canSearchForMissingSource() const override     { return true; }

        juce::String getSelectableDescription() override;

        /** The clip's state (without takes) is set up here; a clip with takes gets its
            comp manager and plays its current take (set up on the message thread). */
        void initialise() override;

        //==============================================================================
        // Takes.

        /** Whether the clip's TAKES holds at least one take. */
        bool hasAnyTakes() const override                   { return state.getChildWithName (IDs::TAKES).getNumChildren() > 0; }

        /** Removes the whole take list (with undo) and lets the comp manager go. */
        void clearTakes() override;

        /** "1. " + the item's name per take; comps, while the clip holds its comp
            manager, "Comp #n"; takes whose item is gone "<Deleted>". */
        juce::StringArray getTakeDescriptions() const override;

        /** Plays take n (clamped into the list). A take that can't be played now (its
            project item isn't found, say its project isn't open, or the file it names
            is missing) is skipped: the clip plays on what it played and the take keeps
            its entry. */
        void setCurrentTake (int) override;

        /** The last take whose source is the clip's source; -1 when none is. */
        int getCurrentTake() const override;

        /** With comps: all takes; without: the takes before the first comp. */
        int getNumTakes (bool includeComps) override;

        bool isCurrentTakeComp() override;

        /** One new clip per recorded take (not comps), on the tracks below this clip's
            track, or on new audio tracks there. The clip itself stays as it is. */
        Clip::Array unpackTakes (bool toNewTracks) override;

        /** The audio clip's copy, then (when this clip has a take list) the other wave
            clip's takes, without undo. */
        void copyPropertiesFrom (Clip&) override;

        /** Appends a take (creating the take list when needed), with undo. */
        void addTakeWithId (ProjectItemID);
        /** The same for a file, named by its path relative to the edit file. */
        void addTakeWithFile (const juce::File&);

        /** Drops every take that neither this clip nor another clip of the edit uses, and
            then the take list itself; with deleteSourceFiles the dropped takes' items and
            files go too. */
        void deleteAllUnusedTakes (bool deleteSourceFiles);

        /** Asks first (flattening instead when a comp plays). */
        void deleteAllUnusedTakesConfirmingWithUser();

        /** Whether a clip of the edit plays the item or another wave clip has it as a take. */
        bool isTakeItemUsedElsewhere (ProjectItemID) const;

        /** The clip's comp manager, made and set up on first use. */
        WaveCompManager& getCompManager();

        //==============================================================================
        /** The rendered comp while a comp is the current take, else the clip's source. */
        juce::File getOriginalSourceFile() const override;

        /** Also true for the rendered comp of a clip with takes. */
        bool playsFile (const AudioFile&) override;

        /** With takes, the item of one take is replaced (the clip's source too when it's
            the current take); the content shifts when it's the first take. */
        void reassignReferencedItem (const ItemReference&, ProjectItemID, double newStartTime) override;

        /** The source's hash combined with what the clip changes of it (reversing,
            warping), so that each version gets its own render file. */
        juce::int64 getContentHash() const override;

        /** A reversed or warped clip plays a rendered copy of its source (not while
            Melodyne stretches it, and only when the source can be read). */
        bool wantsRenderedSource() const override;

        /** The shared job that reverses or warps the source into the file. */
        RenderManager::Job::Ptr createSourceRenderJob (const AudioFile&) override;

        juce::String getRenderStatusText() override;

        /** The parsed "source" of every take that has one, in take order. */
        juce::Array<ProjectItemID> listTakeItems() const override;

        /** Plays the newly named source (the rendered comp while a comp is the current
            take), or its rendered copy when the clip needs one. */
        void sourceMediaChanged() override;

    protected:
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

        /** A missing time signature comes from the one at the clip's start, missing
            beats from the source's length at the tempo there. */
        void fillLoopInfoDefaults() override;

    private:
        juce::ReferenceCountedObjectPtr<WaveCompManager> heldCompManager;

        // -2: to be worked out on the next query; -1: no take is the clip's source.
        mutable int cachedTakeIndex = -2;
        bool isSettingCurrentTake = false;

        bool currentTakeIsComp() const;

        juce::ValueTree getTakesState() const               { return state.getChildWithName (IDs::TAKES); }
        void appendTake (const juce::String& sourceText);
        void releaseCompManager();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveAudioClip)
    };
}
