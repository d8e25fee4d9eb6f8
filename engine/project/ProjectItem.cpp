#include "engine/project/ProjectItem.h"
#include "engine/audio_files/AudioFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quellmark::engine
{
    namespace
    {
        double readMidiFileLength (const juce::File& file)
        {
            juce::FileInputStream in (file);
            juce::MidiFile midiFile;

            if (! in.openedOk() || ! midiFile.readFrom (in))
                return -1.0;

            midiFile.convertTimestampTicksToSeconds();
            return midiFile.getLastTimestamp();
        }
    }

    ProjectItem::ProjectItem (Engine& e, ProjectItemID id, const juce::String& t, const juce::String& n,
                              const juce::String& d, int c, const juce::File& f)
        : engine (e), itemID (id), type (t), name (n), description (d), category (c), sourceFile (f)
    {
    }

    ProjectItem::~ProjectItem() = default;

    void ProjectItem::verifyLength()
    {
        double newLength = -1.0;

        if (isWave())
            newLength = AudioFile (engine, sourceFile).getLength();
        else if (isMidi())
            newLength = readMidiFileLength (sourceFile);

        if (newLength > 0.0)
            length = newLength;
    }

    void ProjectItem::copyNameAndDescriptionFrom (const ProjectItem& other)
    {
        name = other.name;
        description = other.description;
    }
}
