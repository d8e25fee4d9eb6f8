#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "engine/project/ProjectItemID.h"

#include <memory>

namespace quellmark::engine
{
    class Engine;
    class Edit;

    /** Reads an edit file into an EDIT tree: XML first, then binary tree data.
        A missing path, a missing or empty file, or a folder gives a new, empty edit
        (with "appVersion"). A file with content that holds no readable edit (not XML,
        a truncated or foreign binary tree) gives an invalid tree, and the reason goes
        to the error when one is given; the file is never written. Every valid result
        has "projectID" set to the id's text, without undo.
    */
    juce::ValueTree loadEditFromFile (Engine&, const juce::File&, ProjectItemID, juce::String* error = nullptr);

    /** Reads the bytes of an edit file: XML text (which must be valid UTF-8 or start
        with a UTF-16 byte-order mark), else the binary tree form of an EDIT tree. Old
        edits are brought up to date. Gives an invalid tree for anything else, with the
        reason in the error when one is given. Safe on any bytes: counts and lengths in
        binary data are checked against its size.
    */
    juce::ValueTree readEditState (const void* data, size_t numBytes, juce::String* error = nullptr);

    /** Loads the file and builds an edit of the given role (a set of Edit::Role
        flags) on it, under a new item id. When the file holds no readable edit, the
        user is told through the UIBehaviour and null is returned. */
    std::unique_ptr<Edit> loadEditFromFileForRole (Engine&, const juce::File&, int role);

    /** A new, empty, interactive edit whose file is the given one (which need not exist). */
    std::unique_ptr<Edit> createEmptyEdit (Engine&, const juce::File&);

    /** The tree of a new, empty edit under a new item id. */
    juce::ValueTree createEmptyEditState (Engine&);

    /** An item id for an edit outside any project: project part 0, a random item
        part below 0x3ffffff. */
    ProjectItemID createNewEditItemID();
}
