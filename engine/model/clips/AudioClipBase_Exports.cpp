#include "engine/model/clips/AudioClipBase.h"

#include "engine/audio_files/AudioFile.h"
#include "engine/utilities/Engine.h"
#include "engine/model/edit/Edit.h"
#include "engine/project/ProjectManager.h"
#include "engine/project/ProjectItem.h"

namespace quellmark::engine
{
    juce::Array<Exportable::ItemReference> AudioClipBase::getReferencedItems()
    {
        double firstUse = 0.0, usedLength = 0.0;
        const bool followsTempo = autoTempo.get();

        if (! followsTempo)
        {
            const auto s = getSpeedRatio();

            if (isLooping())
            {
                firstUse = getLoopStart().inUnits() * s;
                usedLength = getLoopLength().inUnits() * s;
            }
            else
            {
                firstUse = getPosition().getOffset().inUnits() * s;
                usedLength = getPosition().getLength().inUnits() * s;
            }
        }

        auto ids = listTakeItems();

        if (ids.isEmpty())
            ids.add (ProjectItemID::fromString (sourceFileReference.get()));

        juce::Array<ItemReference> items;

        for (auto id : ids)
        {
            // A source named by a file path is no project item, so there's nothing to archive.
            if (! id.isValid())
                continue;

            ItemReference item { id, firstUse, usedLength };

            if (followsTempo)
            {
                item.firstUseTime = 0.0;
                item.usedLength = 0.0;

                if (auto projectItem = edit.engine.getProjectManager().getProjectItem (id))
                {
                    const auto info = AudioFile (edit.engine, projectItem->getSourceFile()).getInfo();

                    if (info.sampleRate > 0.0)
                        item.usedLength = (double) info.lengthInSamples / info.sampleRate;
                }
            }

            items.add (item);
        }

        return items;
    }

    void AudioClipBase::reassignReferencedItem (const ItemReference& item, ProjectItemID newItemID, double newStartTime)
    {
        const auto items = getReferencedItems();

        if (items.size() != 1 || items[0].itemID != item.itemID
             || items[0].firstUseTime != item.firstUseTime || items[0].usedLength != item.usedLength)
            return;

        sourceFileReference = newItemID.toString();
        const auto shift = TimeDuration::fromUnits (newStartTime / getSpeedRatio());

        if (isLooping())
            loopStart = loopStart.get() - shift;
        else
            setOffset (getPosition().getOffset() - shift);
    }

    bool AudioClipBase::hasRecordedTimeReference() const
    {
        return getPlayedAudioFile().getMetadata()["bwav time reference"].isNotEmpty();
    }

    void AudioClipBase::moveToRecordedTime()
    {
        const auto file = getPlayedAudioFile();
        const auto reference = file.getMetadata()["bwav time reference"];
        const auto sampleRate = file.getSampleRate();

        if (reference.isEmpty() || sampleRate <= 0.0)
            return;

        const auto pos = getPosition();
        const auto newStart = juce::jlimit (0.0, 172800.0, pos.getOffset().inUnits()
                                                              + (double) reference.getLargeIntValue() / sampleRate);
        setPosition ({ { TimePosition::fromUnits (newStart), pos.getLength() }, pos.getOffset() });
    }
}
