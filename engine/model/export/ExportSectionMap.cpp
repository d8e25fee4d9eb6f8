#include "engine/model/export/ExportSectionMap.h"
#include "engine/project/ProjectManager.h"
#include "engine/utilities/Engine.h"

namespace quellmark::engine
{
    ExportSectionMap::ExportSectionMap (Engine& e)  : engine (e) {}

    const ExportSectionMap::ItemSections* ExportSectionMap::findItem (ProjectItemID id) const
    {
        for (int i = items.size(); --i >= 0;)
            if (items.getReference (i).itemID == id)
                return &items.getReference (i);

        return nullptr;
    }

    void ExportSectionMap::addSection (ProjectItemID id, double start, double end)
    {
        jassert (end >= start);

        auto* entry = const_cast<ItemSections*> (findItem (id));

        if (entry == nullptr)
        {
            items.add ({ id, {}, {} });
            entry = &items.getReference (items.size() - 1);
        }

        auto& starts = entry->starts;
        auto& ends = entry->ends;

        // The range joins the first section it meets, and that section swallows any
        // other it comes to reach, so later sections keep their numbers where possible.
        int merged = -1;

        for (bool changed = true; changed;)
        {
            changed = false;

            for (int i = 0; i < starts.size(); ++i)
            {
                if (i == merged || start > ends[i] || end < starts[i])
                    continue;

                start = juce::jmin (start, starts[i]);
                end = juce::jmax (end, ends[i]);

                if (merged < 0)
                {
                    merged = i;
                }
                else
                {
                    starts.remove (i);
                    ends.remove (i);

                    if (i < merged)
                        --merged;
                }

                starts.set (merged, start);
                ends.set (merged, end);
                changed = true;
                break;
            }
        }

        if (merged < 0)
        {
            starts.add (start);
            ends.add (end);
        }
    }

    int ExportSectionMap::getNumSections (ProjectItemID id) const
    {
        if (auto* entry = findItem (id))
            return entry->starts.size();

        return 0;
    }

    juce::String ExportSectionMap::getSectionFileName (ProjectItemID id, double time,
                                                       double& sectionStart, double& sectionLength) const
    {
        auto* entry = findItem (id);

        if (entry == nullptr)
            return {};

        const auto t = juce::jmax (time, 0.0);

        for (int i = entry->starts.size(); --i >= 0;)
        {
            const auto start = entry->starts[i], end = entry->ends[i];

            // A little slack at the start: first-use times come from rounded positions.
            if (t < start - 0.001 || t > end)
                continue;

            sectionStart = start;
            sectionLength = end - start;

            auto item = engine.getProjectManager().getProjectItem (id);

            if (item == nullptr)
                continue;

            const auto name = item->getSourceFile().getFileName();
            const auto suffix = i > 0 ? "_" + juce::String (i) : juce::String();
            const auto dot = name.lastIndexOfChar ('.');

            if (dot > 0)
                return name.substring (0, dot) + suffix + name.substring (dot);

            return name + suffix;
        }

        return {};
    }
}
