#include "engine/model/clips/WaveAudioClip.h"

#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimeSigSetting.h"
#include "engine/utilities/Identifiers.h"

namespace quellmark::engine
{
    WaveAudioClip::WaveAudioClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : AudioClipBase (v, id, Type::wave, owner)
    {
    }

    WaveAudioClip::~WaveAudioClip()
    {
        notifyListenersOfDeletion();
    }

    juce::String WaveAudioClip::getSelectableDescription()
    {
        return TRANS ("Audio Clip") + " - \"" + getName() + "\"";
    }

    void WaveAudioClip::fillLoopInfoDefaults()
    {
        auto& tempo = edit.getTempoSequence();
        const auto start = getPosition().getStart();

        if (loopInfo.getNumerator() == 0 || loopInfo.getDenominator() == 0)
        {
            if (auto* sig = tempo.getTimeSigAt (start))
            {
                if (loopInfo.getNumerator() == 0)
                    loopInfo.setIntProperty (IDs::numerator, sig->numerator.get());

                if (loopInfo.getDenominator() == 0)
                    loopInfo.setIntProperty (IDs::denominator, sig->denominator.get());
            }
        }

        if (loopInfo.getNumBeats() == 0.0)
        {
            const auto info = AudioFile (edit.engine, getCurrentSourceFile()).getInfo();

            if (info.sampleRate > 0.0)
                loopInfo.setDoubleProperty (IDs::numBeats, tempo.getBpmAt (start) / 60.0
                                                              * (double) info.lengthInSamples / info.sampleRate);
        }
    }
}
