#pragma once

#include "engine/project/ProjectItemID.h"

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Engine;

    //==============================================================================
    /**
        One media item of a project: an audio file ("wave"), a MIDI file ("midi"),
        an edit ("edit") or a file of another type, with its name, description,
        category and length in seconds.
    */
    class ProjectItem  : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<ProjectItem>;

        static constexpr const char* waveItemType   = "wave";
        static constexpr const char* midiItemType   = "midi";
        static constexpr const char* editItemType   = "edit";
        static constexpr const char* videoItemType  = "video";

        /** Categories the projects file items under. */
        enum Category
        {
            none        = 0,
            imported    = 5,
            frozen      = 7,
            video       = 8
        };

        ProjectItem (Engine&, ProjectItemID, const juce::String& type, const juce::String& name,
                     const juce::String& description, int category, const juce::File& sourceFile);
        ~ProjectItem() override;

        Engine& engine;

        ProjectItemID getID() const noexcept                { return itemID; }
        const juce::String& getType() const noexcept        { return type; }
        bool isWave() const                                 { return type == waveItemType; }
        bool isMidi() const                                 { return type == midiItemType; }
        bool isEdit() const                                 { return type == editItemType; }

        const juce::String& getName() const noexcept        { return name; }
        void setName (const juce::String& newName)          { name = newName; }

        const juce::String& getDescription() const noexcept { return description; }
        void setDescription (const juce::String& d)         { description = d; }

        int getCategory() const noexcept                    { return category; }
        void setCategory (int c) noexcept                   { category = c; }

        /** The item's media file (it may not exist). */
        juce::File getSourceFile() const                    { return sourceFile; }
        void setSourceFile (const juce::File& f)            { sourceFile = f; }

        /** The length in seconds, as last worked out. */
        double getLength() const noexcept                   { return length; }
        void setLength (double newLength) noexcept          { length = newLength; }

        /** Works the length of a "wave" or "midi" item out again from its file; other
            items, and files that can't be read, keep their length. */
        void verifyLength();

        void copyNameAndDescriptionFrom (const ProjectItem&);

    private:
        ProjectItemID itemID;
        juce::String type, name, description;
        int category = none;
        juce::File sourceFile;
        double length = 0.0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectItem)
    };
}
