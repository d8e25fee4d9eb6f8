#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace juce
{
    class Component;
}

namespace quellmark::engine
{
    class Clip;
    class CompManagerRegistry;

    //==============================================================================
    /**
        The take comping logic of one clip.

        A comp is an extra take assembled from sections of the clip's real takes: each
        COMPSECTION child of a comp TAKE names the take that plays ("takeIndex", -1 for
        nothing) and the time at which the section ends ("endTime"). A section starts
        where the previous one ends, the first at 0, and sections are kept in ascending
        order of their end times. Times are clip times: seconds from the clip's start
        for audio clips (the takes' audio starts at minus the clip's offset), beats of
        the take sequences for MIDI clips.

        The manager edits the sections in the clip's tree through the edit's undo
        manager, keeps them on the same material when the clip's offset or speed
        changes, and asks its subclass to bring the played comp up to date whenever the
        comp state changes (coalesced, and held back while a mouse button is down so
        that a drag gives one request).

        The clip holds a reference; the engine's registry only lists live managers so
        that every user of a clip gets the same one. Message thread only.
    */
    class CompManager  : public juce::SingleThreadedReferenceCountedObject,
                         public juce::ValueTree::Listener
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<CompManager>;

        /** Registers with the engine's registry and starts watching the takes tree. */
        CompManager (Clip&, const juce::ValueTree& takesTree);
        ~CompManager() override;

        //==============================================================================
        /** Reads the takes' lengths, brings the current take up to date and starts
            watching the clip. Call it right after obtaining a manager. */
        virtual void initialise();

        /** A value that identifies a take's content. */
        virtual juce::int64 getTakeHashSeed (int takeIndex) const = 0;

        /** The length of a real take's content (seconds of source or beats). */
        virtual double getTakeContentLength (int takeIndex) const = 0;

        /** The clip's offset in clip time. */
        virtual double getContentOffset() const = 0;

        /** The clip's loop length in clip time. */
        virtual double getClipLoopLength() const = 0;

        virtual bool isAutoTempoOn() const = 0;
        virtual double getSourceBpm() const = 0;

        virtual juce::String getCompWarningText() const         { return {}; }

        /** 0..1 while a comp is being brought up to date, else 1. */
        virtual float getCompRenderProgress() const             { return 1.0f; }

        /** Drops anything derived from the takes that a clip change invalidates. */
        virtual void discardCachedSequences()                   {}

        /** Brings the played comp up to date. */
        virtual void triggerCompRender() = 0;

        /** Makes a comp the clip's only take. */
        virtual void flattenComp (int takeIndex, bool deleteSourceFiles) = 0;

        /** Replaces the current comp with a pasted one; returns the new comp's tree, or
            an invalid tree when nothing was pasted. */
        virtual juce::ValueTree pasteCompState (const juce::ValueTree&)  { return {}; }

        /** A view to repaint while a comp is being brought up to date. */
        virtual void setComponentToRepaint (juce::Component*)   {}

        /** Creates, appends and selects a new empty comp; returns its TAKE tree. */
        virtual juce::ValueTree addNewComp() = 0;

        //==============================================================================
        Clip& getClip() const noexcept                          { return clip; }
        const juce::ValueTree& getTakeListTree() const noexcept { return takeListTree; }

        /** The take of the clip's current take index, or an invalid tree. */
        juce::ValueTree getActiveTakeState() const;

        bool isTakeAComp (int takeIndex) const;
        static bool readIsCompProperty (const juce::ValueTree&);

        /** The index of the first comp, or the number of takes when there is none. */
        int countNonCompTakes() const;

        /** On a comp, the first section ending after the time (invalid when none does);
            on a real take, the take's own tree. */
        juce::ValueTree getSectionAt (double time) const;

        /** From the previous section's end (0 for the first) to this one's end. */
        static juce::Range<double> getSectionRange (const juce::ValueTree& section);

        /** The index of the first section of the active take whose end lies within the
            range and borders the given take (-1: any take); -1 when none does.
            isStartOfTake tells whether the edge found starts that take's section. */
        int findSectionEdgeInRange (int takeIndex, juce::Range<double> range, bool& isStartOfTake) const;

        /** Identifies a take's played content: -1 for a missing take, the seed for a
            real take, the seed mixed with every section for a comp. */
        juce::int64 computeCompHash (int takeIndex) const;

        /** The times a comp may cover: from minus the offset to the loop or takes' end. */
        juce::Range<double> getCompRange() const;

        double getMaxTakeLength() const noexcept                { return maxTakeLength; }
        double getTimeRatio() const noexcept                    { return timeRatio; }
        bool doesTempoVary() const noexcept                     { return tempoVaries; }
        int getRenderedTakeIndex() const noexcept               { return renderedTakeIndex; }
        juce::int64 getRenderedHash() const noexcept            { return renderedHash; }

        //==============================================================================
        /** Inserts a section into the active take, creating a comp first when the active
            take is a real one. Returns the new section, or an invalid tree. */
        juce::ValueTree insertSection (int takeIndex, double endTime);

        /** Moves a section's end (clamped to the comp's range), removing the sections
            it sweeps over. */
        void setSectionEnd (juce::ValueTree section, double newEndTime);

        /** Moves both edges of a section. */
        void shiftSection (juce::ValueTree section, double newEndTime);

        /** Removes the sections (other than the kept one) whose ends lie in the range;
            the material left of a moving edge keeps its take. */
        void dropSweptSections (juce::Range<double>, const juce::ValueTree& sectionToKeep);

        /** Splits the section under the time; returns the new earlier half or an invalid tree. */
        juce::ValueTree divideSectionAt (double time);

        /** Empties or removes the section under the time, if it plays the given take
            (-1: whichever it plays). */
        void clearSectionAt (double time, int takeIndex);

        /** Drops sections outside the comp's range, cuts the last one at its end and
            restores the sections' order. */
        void trimSectionsToLength();

        /** Makes a take the clip's current one and brings a comp up to date. */
        void activateTake (int takeIndex);

    protected:
        //==============================================================================
        /** A new TAKE with one section that plays nothing up to the longest take's end. */
        juce::ValueTree createEmptyComp() const;

        /** Re-reads the takes' lengths and the clip time per unit of source time. */
        double refreshLengthAndRatio();

        /** Keeps every comp's sections on the same material after an offset or speed change. */
        void rescaleCompSections();

        juce::UndoManager* getUndoManager() const;

        /** Listens to the clip's state only while the clip has takes. */
        void updateClipStateListener();

        juce::ValueTree takeListTree;
        int renderedTakeIndex = -1;
        juce::int64 renderedHash = 0;
        double maxTakeLength = 0.0;
        double timeRatio = 1.0;
        double laidOutOffset = 0.0;
        double laidOutTimeRatio = 1.0;
        Clip& clip;
        bool tempoVaries = false;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

    private:
        struct RenderTrigger;
        std::unique_ptr<RenderTrigger> changeTrigger;

        juce::ValueTree clipState;      // kept so that listeners can be removed even when the clip goes first
        juce::WeakReference<Clip> clipRef;  // someone may hold the manager longer than the clip lives
        CompManagerRegistry& registry;

        void takesChildrenChanged (juce::ValueTree& parent);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompManager)
    };
}
