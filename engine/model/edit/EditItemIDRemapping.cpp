#include "engine/model/edit/EditItemIDRemapping.h"

#include "engine/model/edit/Edit.h"
#include "engine/utilities/Identifiers.h"

namespace quellmark::engine
{
    namespace
    {
        bool isIDProperty (juce::StringRef name)
        {
            return IDs::id == name || IDs::groupID == name;
        }

        void enterID (EditItemIDRemapContext& context, const juce::String& oldID)
        {
            if (oldID.isEmpty())
                return;

            auto& newID = context.table[oldID];

            if (newID.isInvalid())
                newID = context.createNewID();
        }
    }

    //==============================================================================
    void EditItemID::findAllIDs (const juce::ValueTree& tree, std::vector<EditItemID>& ids)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);

            if (! isIDProperty (name.toString()))
                continue;

            // Missing, empty and non-numeric values read as 0 and are skipped.
            const auto raw = tree.getProperty (name).toString().getLargeIntValue();

            if (raw != 0)
                ids.push_back (EditItemID::fromRawID ((juce::uint64) raw));
        }

        for (const auto& child : tree)
            findAllIDs (child, ids);
    }

    const EditItemID* EditItemIDRemapTable::find (const juce::String& oldID) const
    {
        const auto found = newIDs.find (oldID);
        return found != newIDs.end() ? &found->second : nullptr;
    }

    void collectIDsToRemap (const juce::ValueTree& tree, EditItemIDRemapContext& context)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);

            if (isIDProperty (name.toString()))
                enterID (context, tree.getProperty (name).toString());
        }

        for (const auto& child : tree)
            collectIDsToRemap (child, context);
    }

    void collectIDsToRemap (const juce::XmlElement& element, EditItemIDRemapContext& context)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (isIDProperty (element.getAttributeName (i)))
                enterID (context, element.getAttributeValue (i));

        for (auto* child : element.getChildIterator())
            collectIDsToRemap (*child, context);
    }

    //==============================================================================
    EditItemID MultipleNewIDGenerator::operator()()
    {
        const auto newID = edit.createNewItemID (usedIDs);
        usedIDs.add (newID);
        return newID;
    }
}
