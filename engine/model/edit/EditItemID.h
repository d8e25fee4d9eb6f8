#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <vector>

namespace quellmark::engine
{
    class Edit;

    /**
        The id of an object of an edit: a 64-bit unsigned number, 0 meaning "no id".

        In trees an id is the 64-bit integer value of an "id" (or a reference)
        property; its text form is the plain decimal number. Lists of ids are written
        joined with "," and read split at "," or "|".
    */
    class EditItemID
    {
    public:
        EditItemID() noexcept = default;

        static EditItemID fromRawID (juce::uint64 raw) noexcept     { EditItemID i; i.itemID = raw; return i; }
        juce::uint64 getRawID() const noexcept                      { return itemID; }

        bool isValid() const noexcept                               { return itemID != 0; }
        bool isInvalid() const noexcept                             { return itemID == 0; }

        bool operator== (const EditItemID& other) const noexcept    { return itemID == other.itemID; }
        bool operator!= (const EditItemID& other) const noexcept    { return itemID != other.itemID; }
        bool operator< (const EditItemID& other) const noexcept     { return itemID < other.itemID; }

        //==============================================================================
        /** The decimal text. */
        juce::String toString() const;

        /** The id as a tree property value (a 64-bit integer). */
        juce::var toVar() const;

        /** Any value that converts to a 64-bit integer; text is parsed as a decimal integer. */
        static EditItemID fromVar (const juce::var&);

        /** The tree's "id" property; invalid when missing. */
        static EditItemID fromID (const juce::ValueTree&);

        /** A named property of a tree; invalid when missing. */
        static EditItemID fromProperty (const juce::ValueTree&, const juce::Identifier& property);

        /** An attribute of an XML element read as a 64-bit integer; invalid when missing. */
        static EditItemID fromXML (const juce::XmlElement&, juce::StringRef attributeName);

        /** Writes this id into the tree's "id" property through the undo manager (may be null). */
        void writeID (juce::ValueTree&, juce::UndoManager*) const;

        /** The tree's id; when it has none, takes a new one from the edit and writes it
            into the tree without undo. */
        static EditItemID readOrCreateNewID (Edit&, juce::ValueTree&);

        //==============================================================================
        /** Splits at "," and "|"; each piece (empty ones too) becomes an id. */
        static juce::Array<EditItemID> parseList (const juce::String&);

        /** The ids joined with ",", no spaces; empty for an empty list. */
        static juce::String listToString (const juce::Array<EditItemID>&);

        /** Appends every non-zero id held by an "id" or "groupID" property of the tree
            and its descendants, depth first, duplicates kept (EditItemIDRemapping.cpp). */
        static void findAllIDs (const juce::ValueTree&, std::vector<EditItemID>&);

        /** Gives every "id" and "groupID" in the tree and its descendants a new id from
            the generator (one per distinct old id, in document order) and rewrites the
            references to them: single-id properties and id lists. A single reference to
            an item outside the tree is left alone; an id-list entry naming one is dropped.
            Writes without undo: meant for copies not yet in an edit.

            When remappedIDs is given, it is both read and filled: ids it already maps keep
            those new ids, so the trees of one paste, remapped one after another with the
            same map, go on referring to one another (EditItemIDRemapping.cpp). */
        static void remapIDs (juce::ValueTree&, std::map<EditItemID, EditItemID>* remappedIDs,
                              const std::function<EditItemID()>& createNewID);

        /** The same, with ids new to the edit and to the new ids already in remappedIDs. */
        static void remapIDs (juce::ValueTree&, std::map<EditItemID, EditItemID>* remappedIDs, Edit&);

        /** The same rules on an element's attributes and its descendants. */
        static void remapIDsInXml (juce::XmlElement&, const std::function<EditItemID()>& createNewID);

    private:
        juce::uint64 itemID = 0;
    };
}

namespace std
{
    template <>
    struct hash<quellmark::engine::EditItemID>
    {
        size_t operator() (const quellmark::engine::EditItemID& e) const noexcept
        {
            return std::hash<juce::uint64>() (e.getRawID());
        }
    };
}

namespace juce
{
    template <>
    struct VariantConverter<quellmark::engine::EditItemID>
    {
        static quellmark::engine::EditItemID fromVar (const var& v)     { return quellmark::engine::EditItemID::fromVar (v); }
        static var toVar (const quellmark::engine::EditItemID& e)       { return e.toVar(); }
    };
}
