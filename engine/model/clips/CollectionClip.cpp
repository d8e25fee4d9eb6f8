#include "engine/model/clips/CollectionClip.h"

#include "engine/model/tracks/Track.h"

namespace quellmark::engine
{
    CollectionClip::CollectionClip (Track& t)
        : TrackItem (t.edit, {}, Type::collection), track (t)
    {
    }

    CollectionClip::~CollectionClip()
    {
        notifyListenersOfDeletion();
    }

    juce::String CollectionClip::getName() const
    {
        return TRANS ("Collection Clip");
    }

    juce::String CollectionClip::getSelectableDescription()
    {
        return TRANS ("Collection clips");
    }

    void CollectionClip::addClip (Clip* c)
    {
        clips.addIfNotAlreadyThere (c);
    }

    void CollectionClip::removeClip (Clip* c)
    {
        if (dragging)
            return;

        clips.removeObject (c);
    }

    void CollectionClip::updateRange()
    {
        if (clips.isEmpty())
            return;

        auto newRange = clips.getFirst()->getPosition().time;

        for (auto* c : clips)
            newRange = newRange.getUnionWith (c->getPosition().time);

        range = newRange;
    }
}
