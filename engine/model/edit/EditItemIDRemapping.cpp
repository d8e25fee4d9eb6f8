#include "engine/model/edit/EditItemIDRemapping.h"

#include "engine/model/edit/Edit.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/RenderIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

#include <algorithm>
#include <iterator>
#include <optional>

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

            jassert (newID.isValid());
        }

        //==============================================================================
        enum class Reference
        {
            none,
            singleID,
            idList
        };

        bool isClipType (const juce::Identifier& type)
        {
            return type == IDs::AUDIOCLIP || type == IDs::MIDICLIP || type == IDs::MARKERCLIP
                || type == IDs::STEPCLIP || type == IDs::CHORDCLIP || type == IDs::ARRANGERCLIP
                || type == IDs::EDITCLIP || type == IDs::CONTAINERCLIP;
        }

        Reference getReference (const juce::Identifier& property, const juce::Identifier& type)
        {
            static const juce::Identifier singleIDs[] = { IDs::id, IDs::groupID,
                                                          IDs::currentAutoParamPluginID, IDs::currentAutoParamTag,
                                                          IDs::targetTrack, IDs::sourceTrack, IDs::src, IDs::dst,
                                                          IDs::pluginID, IDs::rackType, IDs::paramID };

            static const juce::Identifier idLists[] = { IDs::hiddenClips, IDs::lockedClips,
                                                        IDs::ghostTracks, IDs::renderTracks };

            if (std::find (std::begin (singleIDs), std::end (singleIDs), property) != std::end (singleIDs))
                return Reference::singleID;

            // A clip's source names its media (a project item or a file), not an item of the edit.
            if (property == IDs::source)
                return isClipType (type) ? Reference::none : Reference::singleID;

            if (property == IDs::track)
                return type == IDs::COMPSECTION ? Reference::singleID : Reference::none;

            if (std::find (std::begin (idLists), std::end (idLists), property) != std::end (idLists))
                return Reference::idList;

            return Reference::none;
        }

        // The new value of a property that refers to items, or nothing when it stays.
        std::optional<juce::var> getRemappedValue (const juce::Identifier& property, const juce::Identifier& type,
                                                   const juce::String& value, const EditItemIDRemapTable& table)
        {
            switch (getReference (property, type))
            {
                case Reference::singleID:
                    if (auto* newID = table.find (value))
                        return newID->toVar();

                    return {};

                case Reference::idList:
                    return juce::var (table.remapList (value));

                case Reference::none:
                    break;
            }

            return {};
        }

        void rewriteReferences (juce::ValueTree tree, const EditItemIDRemapTable& table)
        {
            const auto type = tree.getType();

            // A hook may add or remove properties, so walk the names as they were.
            juce::Array<juce::Identifier> names;

            for (int i = 0; i < tree.getNumProperties(); ++i)
                names.add (tree.getPropertyName (i));

            for (auto& name : names)
            {
                if (auto newValue = getRemappedValue (name, type, tree[name].toString(), table))
                    tree.setProperty (name, *newValue, nullptr);

                if (auto& hook = EditItemIDRemapHooks::treeHook)
                    hook (tree, name, table, nullptr);
            }

            for (auto child : tree)
                rewriteReferences (child, table);
        }

        void rewriteReferences (juce::XmlElement& element, const EditItemIDRemapTable& table)
        {
            if (element.isTextElement())
                return;

            const juce::Identifier type (element.getTagName());
            juce::Array<juce::Identifier> names;

            for (int i = 0; i < element.getNumAttributes(); ++i)
                names.add (element.getAttributeName (i));

            for (auto& name : names)
            {
                if (auto newValue = getRemappedValue (name, type, element.getStringAttribute (name), table))
                    element.setAttribute (name, newValue->toString());

                if (auto& hook = EditItemIDRemapHooks::xmlHook)
                    hook (element, name, table);
            }

            for (auto* child : element.getChildIterator())
                rewriteReferences (*child, table);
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

    juce::String EditItemIDRemapTable::remapList (const juce::String& oldIDs) const
    {
        juce::Array<EditItemID> newList;

        for (auto& piece : juce::StringArray::fromTokens (oldIDs, ",|", {}))
            if (piece.isNotEmpty())
                if (auto* newID = find (piece))
                    newList.add (*newID);

        return EditItemID::listToString (newList);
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
    void EditItemID::remapIDs (juce::ValueTree& tree, std::map<EditItemID, EditItemID>* remappedIDs,
                               const std::function<EditItemID()>& createNewID)
    {
        EditItemIDRemapTable table;

        // Starting from the ids already remapped in this paste keeps references between
        // its trees: an item pasted earlier is found under its old id here too.
        if (remappedIDs != nullptr)
            for (auto& [oldID, newID] : *remappedIDs)
                table[oldID.toString()] = newID;

        EditItemIDRemapContext context { table, createNewID };
        collectIDsToRemap (tree, context);
        rewriteReferences (tree, table);

        if (remappedIDs != nullptr)
            for (auto& [oldText, newID] : table.newIDs)
                if (const auto oldID = EditItemID::fromVar (oldText); oldID.isValid())
                    (*remappedIDs)[oldID] = newID;
    }

    void EditItemID::remapIDs (juce::ValueTree& tree, std::map<EditItemID, EditItemID>* remappedIDs, Edit& edit)
    {
        remapIDs (tree, remappedIDs, MultipleNewIDGenerator (edit, remappedIDs));
    }

    void EditItemID::remapIDsInXml (juce::XmlElement& element, const std::function<EditItemID()>& createNewID)
    {
        EditItemIDRemapTable table;
        EditItemIDRemapContext context { table, createNewID };
        collectIDsToRemap (element, context);
        rewriteReferences (element, table);
    }

    bool renumberIDsOfOldEdit (juce::XmlElement& root)
    {
        if (root.hasTagName (IDs::EDIT.toString()) && root.getStringAttribute (IDs::projectID).isNotEmpty())
            return false;

        juce::uint64 counter = 1001;
        EditItemID::remapIDsInXml (root, CountingIDGenerator (counter));
        return true;
    }

    //==============================================================================
    MultipleNewIDGenerator::MultipleNewIDGenerator (Edit& e, const std::map<EditItemID, EditItemID>* alreadyRemapped)
        : edit (e)
    {
        if (alreadyRemapped != nullptr)
            for (auto& entry : *alreadyRemapped)
                usedIDs.add (entry.second);
    }

    EditItemID MultipleNewIDGenerator::operator()()
    {
        const auto newID = edit.createNewItemID (usedIDs);
        usedIDs.add (newID);
        return newID;
    }
}
