#include "engine/model/edit/EditFileLoading.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/OldEditConversion.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/Identifiers.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/UIBehaviour.h"

namespace quellmark::engine
{
    namespace
    {
        /** Passes reads through to another stream and notes any read that asks for
            more than is left: a complete tree never does, a truncated one must. */
        class EndCheckingInputStream  : public juce::InputStream
        {
        public:
            explicit EndCheckingInputStream (juce::InputStream& s)  : source (s) {}

            bool hasReadPastEnd() const noexcept                { return readPastEnd; }

            juce::int64 getTotalLength() override               { return source.getTotalLength(); }
            bool isExhausted() override                         { return source.isExhausted(); }
            juce::int64 getPosition() override                  { return source.getPosition(); }
            bool setPosition (juce::int64 pos) override         { return source.setPosition (pos); }

            int read (void* dest, int numBytes) override
            {
                const auto numRead = source.read (dest, numBytes);

                if (numRead < numBytes)
                    readPastEnd = true;

                return numRead;
            }

        private:
            juce::InputStream& source;
            bool readPastEnd = false;
        };

        /** Binary edit data starts with the root's type, "EDIT", and its terminating zero.
            Checking this first keeps foreign binary files away from the tree reader. */
        bool startsWithEditType (juce::InputStream& in)
        {
            const auto typeName = IDs::EDIT.toString();
            const auto headerSize = (int) typeName.getNumBytesAsUTF8() + 1;
            juce::HeapBlock<char> header ((size_t) headerSize, true);

            const bool matches = in.read (header.get(), headerSize) == headerSize
                                   && header[headerSize - 1] == 0
                                   && typeName == juce::String::fromUTF8 (header.get());

            in.setPosition (0);
            return matches;
        }

        juce::ValueTree readBinaryEdit (const juce::File& file)
        {
            juce::FileInputStream in (file);

            if (in.failedToOpen() || ! startsWithEditType (in))
                return {};

            EndCheckingInputStream checked (in);
            auto tree = juce::ValueTree::readFromStream (checked);

            if (checked.hasReadPastEnd() || ! tree.hasType (IDs::EDIT))
                return {};

            return tree;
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
    juce::ValueTree loadEditFromFile (Engine& engine, const juce::File& file, ProjectItemID itemID)
    {
        CRASH_TRACER
        juce::ValueTree state;

        if (file != juce::File() && file.existsAsFile())
        {
            if (auto xml = juce::parseXML (file))
                state = treeFromXml (*xml);

            if (! state.isValid())
            {
                auto binary = readBinaryEdit (file);

                if (binary.isValid())
                {
                    if (auto xml = binary.createXml())
                        state = treeFromXml (*xml);
                    else
                        state = binary;
                }
            }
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
        auto state = loadEditFromFile (engine, file, {});

        // Conversion brings old edits up to date but leaves other roots as they are,
        // and only an EDIT root can become an edit.
        if (! state.hasType (IDs::EDIT))
        {
            engine.getUIBehaviour().showWarningAlert (TRANS("Can't open edit"),
                                                      TRANS("The file \"FILE\" is not an edit, or it is damaged. It has not been changed.")
                                                        .replace ("FILE", file.getFullPathName()));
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
