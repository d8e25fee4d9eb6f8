#pragma once

#include <juce_core/juce_core.h>

namespace quellmark_utilities
{
    /**
        The files carried by a drag-and-drop inside the application. A drag source
        puts one into the drag description (a juce::var); drop targets look for it
        there and read the files.
    */
    class FileDragList  : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<FileDragList>;

        FileDragList (const juce::Array<juce::File>& filesToCarry, int kindTag);

        /** A drag description holding a new list with a copy of the files. */
        static juce::var create (const juce::Array<juce::File>& files, int kind);

        /** The list a drag description carries, or null when it carries no files. */
        static Ptr getFrom (const juce::var& dragDescription);

        /** A tag of the drag source's choosing (0 or 1); drop targets only read files. */
        int kind = 0;

        /** The dragged files, in the source's order. */
        juce::Array<juce::File> files;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDragList)
    };
}
