#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    class Engine;
    struct AudioFileInfo;

    //==============================================================================
    /**
        The musical description of an audio loop: beats, time signature, root note,
        one-shot flag, loop range, loop points and tags, kept in a LOOPINFO tree.

        Every change first makes the tree unique (copy on write), so copies never
        change one another; when bound to a clip's tree the replacement node is put
        back in the same place through the undo manager.
    */
    class LoopInfo
    {
    public:
        /** A fresh tree with the default values. */
        explicit LoopInfo (Engine&);

        /** Binds to the given tree itself (not a copy); changes go through the undo manager. */
        LoopInfo (Engine&, const juce::ValueTree&, juce::UndoManager*);

        /** Reads the loop metadata of a file, whose format is found by its extension. */
        LoopInfo (Engine&, const juce::File&);

        /** Reads the loop metadata from a reader and the format that made it (both may be null). */
        LoopInfo (Engine&, const juce::AudioFormatReader*, const juce::AudioFormat*);

        /** A deep copy of the other's tree, without undo manager. */
        LoopInfo (const LoopInfo&);

        /** Copies the other's tree into this one (in place when this one sits in a parent). */
        LoopInfo& operator= (const LoopInfo&);

        ~LoopInfo();

        //==============================================================================
        enum LoopPointType
        {
            fromFileOrManual = 0,
            automatic = 1
        };

        struct LoopPoint
        {
            juce::int64 position = 0;
            int type = fromFileOrManual;

            bool operator== (const LoopPoint& other) const noexcept   { return position == other.position && type == other.type; }
        };

        //==============================================================================
        double getNumBeats() const;
        int getDenominator() const;
        int getNumerator() const;
        bool isOneShot() const;
        double getBpm() const;
        int getRootNote() const;
        juce::int64 getInMarker() const;
        juce::int64 getOutMarker() const;

        /** Not a one-shot, and beats and time signature are all known. */
        bool isLoopable() const;

        double getBeatsPerSecond (const AudioFileInfo&) const;
        void setBpm (double newBpm, const AudioFileInfo&);

        /** Each setter writes one property through the undo manager, after making the
            state this holder's own; without a valid state they do nothing. */
        void setIntProperty (const juce::Identifier&, int);
        void setDoubleProperty (const juce::Identifier&, double);
        void setInt64Property (const juce::Identifier&, juce::int64);
        void setOneShot (bool);

        /** A LOOPPOINT tree for a sample position and a LoopPointType, not yet in any parent. */
        static juce::ValueTree createLoopPointState (juce::int64 position, int type);

        //==============================================================================
        int getNumLoopPoints() const;
        LoopPoint getLoopPoint (int index) const;
        void addLoopPoint (juce::int64 position, int type);
        void changeLoopPoint (int index, juce::int64 position, int type);
        void deleteLoopPoint (int index);

        int getNumTags() const;
        juce::String getTag (int index) const;
        void addTag (const juce::String&);
        void addTags (const juce::StringArray&);

        //==============================================================================
        /** Sets every missing property to its default; present ones stay. */
        void initialiseMissingProps();

        Engine& engine;
        juce::ValueTree state;

    private:
        juce::CriticalSection lock;
        juce::UndoManager* undoManager = nullptr;
        bool isInTree = false;

        void makeStateUnique();
        void setStateProperty (const juce::Identifier&, const juce::var&);
        void copyStateFrom (const juce::ValueTree&);
        void readLoopData (const juce::AudioFormatReader*, const juce::AudioFormat*);
        juce::var getProp (const juce::Identifier&) const;
        juce::ValueTree getLoopPointTree (int index) const;

        JUCE_LEAK_DETECTOR (LoopInfo)
    };
}
