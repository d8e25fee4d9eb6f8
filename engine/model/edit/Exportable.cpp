#include "engine/model/edit/Exportable.h"

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/plugins/PluginList.h"

namespace quellmark::engine
{
    juce::Array<Exportable*> Exportable::getAllExportables (const Edit& edit)
    {
        juce::Array<Exportable*> exportables;

        const auto addPlugins = [&exportables] (const PluginList& list)
        {
            for (auto* p : list.getPlugins())
                exportables.add (p);
        };

        edit.visitAllTracksRecursive ([&] (Track& track)
        {
            auto* audioTrack = dynamic_cast<AudioTrack*> (&track);

            if (audioTrack == nullptr)
                return true;

            juce::Array<Clip*> clips;

            for (auto* c : audioTrack->getClips())
                if (c != nullptr)
                    clips.add (c);

            // The list grows while it is walked, so clips inside nested containers are met too.
            for (int i = 0; i < clips.size(); ++i)
                if (auto* owner = dynamic_cast<ClipOwner*> (clips.getUnchecked (i)))
                    for (auto* inner : owner->getClips())
                        if (inner != nullptr)
                            clips.add (inner);

            for (auto* clip : clips)
            {
                exportables.add (clip);

                if (auto* clipPlugins = clip->getPluginList())
                    addPlugins (*clipPlugins);
            }

            addPlugins (audioTrack->pluginList);
            return true;
        });

        // LATER(RackType): the plugins of the rack types join here.
        addPlugins (edit.getMasterPluginList());

        exportables.removeAllInstancesOf (nullptr);
        return exportables;
    }
}
