#pragma once

#include "engine/model/edit/EditItemID.h"

#include <functional>
#include <map>
#include <vector>

namespace quellmark::engine
{
    class Edit;

    /** Gives one new id per call. */
    using EditItemIDGenerator = std::function<EditItemID()>;

    /**
        The old-to-new id table of one paste, duplicate or file conversion.

        Keys are the old ids as text (as stored in the tree or the file); a value of
        0 means that no new id has been given yet.
    */
    struct EditItemIDRemapTable
    {
        std::map<juce::String, EditItemID> newIDs;

        /** The entry for an old id's text, made with 0 when missing. */
        EditItemID& operator[] (const juce::String& oldID)     { return newIDs[oldID]; }

        /** The new id for an old id's text, or null when the text has no entry yet. */
        const EditItemID* find (const juce::String& oldID) const;

        /** An id list ("," or "|" between ids) with every id that has an entry replaced
            by its new one and every other dropped; written back joined with ",". */
        juce::String remapList (const juce::String& oldIDs) const;
    };

    /**
        Extra rules for id properties that the engine does not know of (the application's
        own id lists, say). Called after the built-in rules for every property or attribute
        that a remap visits, with the table of that remap; the tree hook gets a null undo
        manager. Empty by default; set them once at start-up, before any remapping runs.
    */
    struct EditItemIDRemapHooks
    {
        using TreeHook = std::function<void (juce::ValueTree&, const juce::Identifier& property,
                                             const EditItemIDRemapTable&, juce::UndoManager*)>;
        using XmlHook = std::function<void (juce::XmlElement&, const juce::Identifier& attribute,
                                            const EditItemIDRemapTable&)>;

        inline static TreeHook treeHook;
        inline static XmlHook xmlHook;
    };

    /** The table and the generator that fills it, handed together to the walks. */
    struct EditItemIDRemapContext
    {
        EditItemIDRemapTable& table;
        EditItemIDGenerator createNewID;
    };

    /** Enters every non-empty "id" and "groupID" value of the tree and its descendants
        into the table, depth first, and gives each old id a new one the first time it
        is met. Both property names share one table, so a group id and the item id it
        names map to the same new id. The tree is not changed. */
    void collectIDsToRemap (const juce::ValueTree&, EditItemIDRemapContext&);

    /** The same over an element's attributes and then its children, in document order;
        empty attributes are skipped. */
    void collectIDsToRemap (const juce::XmlElement&, EditItemIDRemapContext&);

    //==============================================================================
    /** Hands out new ids of a live edit and remembers them, so that the first request
        of the edit also steers clear of the ids given out before it. */
    struct MultipleNewIDGenerator
    {
        explicit MultipleNewIDGenerator (Edit& e) : edit (e) {}

        /** Also steers clear of the new ids already in the map (those of an earlier
            part of the same paste). */
        MultipleNewIDGenerator (Edit&, const std::map<EditItemID, EditItemID>* alreadyRemapped);

        EditItemID operator()();

        Edit& edit;
        juce::Array<EditItemID> usedIDs;
    };

    /** Hands out the counter's value and then counts on. The counter belongs to the caller. */
    struct CountingIDGenerator
    {
        explicit CountingIDGenerator (juce::uint64& c) : counter (c) {}

        EditItemID operator()()     { return EditItemID::fromRawID (counter++); }

        juce::uint64& counter;
    };

    /** An edit file written before edits carried a project id (an EDIT root without
        "projectID", or any other root) gets its ids renumbered from 1001 in document
        order, references included. Returns true when it renumbered. */
    bool renumberIDsOfOldEdit (juce::XmlElement& root);
}
