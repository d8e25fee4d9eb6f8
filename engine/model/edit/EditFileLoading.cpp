#include "engine/model/edit/EditFileLoading.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/OldEditConversion.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/UIBehaviour.h"
#include "utilities/ValueTreeReading.h"
#include "utilities/XmlParsing.h"

#include <cstring>

namespace quellmark::engine
{
    namespace
    {
        /** Binary edit data starts with the root's type, "EDIT", and its terminating zero.
            Checking this first keeps foreign binary files away from the tree reader. */
        bool startsWithEditType (const char* data, size_t numBytes)
        {
            const auto typeName = IDs::EDIT.toString();
            const auto headerSize = typeName.getNumBytesAsUTF8() + 1;

            return numBytes >= headerSize
                    && std::memcmp (data, typeName.toRawUTF8(), headerSize) == 0;
        }

        /** Builds the tree from XML, bringing an old edit up to date first. */
        juce::ValueTree treeFromXml (juce::XmlElement& xml)
        {
            OldEditConversion::convert (xml);
            return juce::ValueTree::fromXml (xml);
        }

        bool isMissingOrEmpty (const juce::File& file)
        {
            return file == juce::File()
                    || ! file.exists()
                    || file.isDirectory()
                    || file.getSize() < 1;
        }
    }

    //==============================================================================
    juce::ValueTree readEditState (const void* data, size_t numBytes, juce::String* error)
    {
        const auto* bytes = static_cast<const char*> (data);

        if (bytes == nullptr || numBytes == 0)
            return {};

        juce::String xmlError;

        if (auto xml = quellmark_utilities::parseXmlData (bytes, numBytes, &xmlError))
            return treeFromXml (*xml);

        if (! startsWithEditType (bytes, numBytes))
        {
            if (error != nullptr)
                *error = xmlError;

            return {};
        }

        auto binary = quellmark_utilities::readValueTreeFromData (bytes, numBytes, error);

        // The header check above has made sure that a tree read here is an EDIT.
        if (! binary.hasType (IDs::EDIT))
            return {};

        if (auto xml = binary.createXml())
            return treeFromXml (*xml);

        return binary;
    }

    juce::ValueTree loadEditFromFile (Engine& engine, const juce::File& file, ProjectItemID itemID, juce::String* error)
    {
        CRASH_TRACER
        juce::ValueTree state;

        if (file != juce::File() && file.existsAsFile())
        {
            juce::MemoryBlock data;

            if (file.loadFileAsData (data))
                state = readEditState (data.getData(), data.getSize(), error);
            else if (error != nullptr)
                *error = TRANS("The file could not be read");
        }

        if (! state.isValid())
        {
            if (! isMissingOrEmpty (file))
                return {};

            state = juce::ValueTree (IDs::EDIT);
            state.setProperty (IDs::appVersion, engine.getPropertyStorage().getApplicationVersion(), nullptr);
        }

        state.setProperty (IDs::projectID, itemID.toString(), nullptr);
        return state;
    }

    ProjectItemID createNewEditItemID()
    {
        return ProjectItemID (0, juce::Random::getSystemRandom().nextInt (0x3ffffff));
    }

    static std::unique_ptr<Edit> createEditForFile (Engine& engine, juce::ValueTree state,
                                                    ProjectItemID itemID, int role, const juce::File& file)
    {
        Edit::CreationOptions options { engine, state };
        options.editProjectItemID = itemID;
        options.role = role;
        options.loadContext = nullptr;
        options.undoLevels = 30;
        options.editFileGetter = [path = file.getFullPathName()] { return path.isEmpty() ? juce::File() : juce::File (path); };
        return Edit::createEdit (std::move (options));
    }

    std::unique_ptr<Edit> loadEditFromFileForRole (Engine& engine, const juce::File& file, int role)
    {
        CRASH_TRACER
        juce::String error;
        auto state = loadEditFromFile (engine, file, {}, &error);

        // Conversion brings old edits up to date but leaves other roots as they are,
        // and only an EDIT root can become an edit.
        if (! state.hasType (IDs::EDIT))
        {
            auto message = TRANS("The file \"FILE\" is not an edit, or it is damaged. It has not been changed.")
                             .replace ("FILE", file.getFullPathName());

            if (error.isNotEmpty())
                message << "\n\n" << error;

            engine.getUIBehaviour().showWarningAlert (TRANS("Can't open edit"), message);
            return {};
        }

        // The loader has just written the null id, so every edit opened this way gets a fresh one.
        auto itemID = ProjectItemID::fromString (state[IDs::projectID].toString());

        if (itemID.isInvalid())
            itemID = createNewEditItemID();

        return createEditForFile (engine, state, itemID, role, file);
    }

    std::unique_ptr<Edit> createEmptyEdit (Engine& engine, const juce::File& file)
    {
        const auto itemID = createNewEditItemID();
        auto state = loadEditFromFile (engine, {}, itemID);
        return createEditForFile (engine, state, itemID, Edit::roleInteractive, file);
    }

    juce::ValueTree createEmptyEditState (Engine& engine)
    {
        return loadEditFromFile (engine, {}, createNewEditItemID());
    }
}
