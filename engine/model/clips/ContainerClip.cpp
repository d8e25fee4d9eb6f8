#include "engine/model/clips/ContainerClip.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimeSigSetting.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

#include <map>

namespace quellmark::engine
{
    ContainerClip::ContainerClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : AudioClipBase (v, id, Type::container, owner)
    {
    }

    ContainerClip::~ContainerClip()
    {
        notifyListenersOfDeletion();
    }

    void ContainerClip::initialise()
    {
        clipListState = state.getOrCreateChildWithName (IDs::CLIPLIST, &edit.getUndoManager());
        initialiseClipOwner (edit, clipListState);

        AudioClipBase::initialise();
    }

    void ContainerClip::flushStateToValueTree()
    {
        for (auto* c : getClips())
            c->flushStateToValueTree();

        AudioClipBase::flushStateToValueTree();
    }

    void ContainerClip::tempoOrPitchChanged()
    {
        for (auto* c : getClips())
            c->tempoOrPitchChanged();

        AudioClipBase::tempoOrPitchChanged();
    }

    bool ContainerClip::isMidi() const
    {
        for (auto* c : getClips())
            if (c->isMidi())
                return true;

        return false;
    }

    void ContainerClip::setLoopRangeBeats (BeatRange newRange)
    {
        const auto start = juce::jmax (BeatPosition(), newRange.getStart());
        const auto length = juce::jmax (BeatDuration(), newRange.getLength());

        writeBeatLoop (start, length);
    }

    void ContainerClip::copyPropertiesFrom (Clip& other)
    {
        auto* otherContainer = dynamic_cast<ContainerClip*> (&other);

        if (otherContainer == nullptr)
            return;

        AudioClipBase::copyPropertiesFrom (other);

        auto otherList = otherContainer->state.getChildWithName (IDs::CLIPLIST);
        auto list = state.getOrCreateChildWithName (IDs::CLIPLIST, nullptr);

        list.copyPropertiesFrom (otherList, nullptr);
        list.removeAllChildren (nullptr);

        // One map for all children keeps their references to one another (groups, links
        // by id) pointing at the copies.
        std::map<EditItemID, EditItemID> remapped;

        for (const auto& child : otherList)
        {
            auto copy = child.createCopy();
            EditItemID::remapIDs (copy, &remapped, edit);
            list.appendChild (copy, nullptr);
        }

        changed();
    }

    TimeDuration ContainerClip::getSourceLength() const
    {
        auto length = getLoopRange().getLength();

        for (auto* c : getClips())
            length = juce::jmax (length, c->getPosition().getEnd().toDuration());

        return length;
    }

    juce::int64 ContainerClip::getContentHash() const
    {
        juce::uint64 h = 0;

        for (auto* c : getClips())
        {
            if (auto* audioClip = dynamic_cast<AudioClipBase*> (c))
            {
                const auto v = (juce::uint64) audioClip->getContentHash();
                juce::uint64 k = 14695981039346656037ull;

                for (int i = 0; i < 8; ++i)
                {
                    k ^= (v >> (8 * i)) & 0xff;
                    k *= 1099511628211ull;
                }

                h ^= k + 2654435769ull + (h << 6) + (h >> 2);
            }
        }

        return (juce::int64) h;
    }

    bool ContainerClip::playsFile (const AudioFile& af)
    {
        if (AudioClipBase::playsFile (af))
            return true;

        for (auto* c : getClips())
            if (auto* audioClip = dynamic_cast<AudioClipBase*> (c))
                if (audioClip->playsFile (af))
                    return true;

        return false;
    }

    void ContainerClip::fillLoopInfoDefaults()
    {
        fillLoopInfoTimeSignature();

        if (loopInfo.getNumBeats() == 0.0)
            loopInfo.setDoubleProperty (IDs::numBeats, edit.getTempoSequence().getBpmAt (getPosition().getStart()) / 60.0
                                                         * getSourceLength().inUnits());
    }

    juce::String ContainerClip::getSelectableDescription()
    {
        return TRANS ("Container Clip") + " - \"" + getName() + "\"";
    }
}
