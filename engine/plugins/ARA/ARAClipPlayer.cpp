#include "engine/plugins/ARA/ARAClipPlayer.h"

#include "engine/plugins/ARA/MelodyneFileReader.h"

namespace quellmark::engine
{
    ARAClipPlayer::ARAClipPlayer (Edit& e, MelodyneFileReader& r, AudioClipBase& c)
        : edit (e), reader (r), clip (c)
    {
    }

    ARAClipPlayer::~ARAClipPlayer() = default;

    bool ARAClipPlayer::initialise()
    {
        // The JUCE build used here hosts no ARA plugins, so there is never a document
        // controller to hand the clip to.
        initialised = false;
        return initialised;
    }

    void ARAClipPlayer::updateContent()
    {
        if (! initialised)
            return;

        reader.sendChangeMessage();
    }

    juce::MidiMessageSequence ARAClipPlayer::getAnalysedMIDISequence() const
    {
        auto result = analysedNotes;
        result.updateMatchedPairs();
        return result;
    }

    bool ARAClipPlayer::showClipInEditor()
    {
        return initialised;
    }
}
