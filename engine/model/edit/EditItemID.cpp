#include "engine/model/edit/EditItemID.h"
#include "engine/model/edit/Edit.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

namespace quellmark::engine
{
    juce::String EditItemID::toString() const
    {
        return juce::String ((juce::int64) itemID);
    }

    juce::var EditItemID::toVar() const
    {
        return juce::var ((juce::int64) itemID);
    }

    EditItemID EditItemID::fromVar (const juce::var& v)
    {
        if (v.isString())
            return fromRawID ((juce::uint64) v.toString().getLargeIntValue());

        return fromRawID ((juce::uint64) static_cast<juce::int64> (v));
    }

    EditItemID EditItemID::fromID (const juce::ValueTree& v)
    {
        return fromProperty (v, IDs::id);
    }

    EditItemID EditItemID::fromProperty (const juce::ValueTree& v, const juce::Identifier& property)
    {
        return fromVar (v.getProperty (property));
    }

    EditItemID EditItemID::fromXML (const juce::XmlElement& e, juce::StringRef attributeName)
    {
        return fromRawID ((juce::uint64) e.getStringAttribute (attributeName).getLargeIntValue());
    }

    void EditItemID::writeID (juce::ValueTree& v, juce::UndoManager* um) const
    {
        v.setProperty (IDs::id, toVar(), um);
    }

    EditItemID EditItemID::readOrCreateNewID (Edit& edit, juce::ValueTree& v)
    {
        auto existing = fromID (v);

        if (existing.isValid())
            return existing;

        auto newID = edit.createNewItemID();
        newID.writeID (v, nullptr);
        return newID;
    }

    juce::Array<EditItemID> EditItemID::parseList (const juce::String& text)
    {
        juce::Array<EditItemID> ids;

        if (text.isEmpty())
            return ids;

        auto start = text.getCharPointer();

        for (auto p = start;; ++p)
        {
            const auto c = *p;

            if (c == ',' || c == '|' || c == 0)
            {
                ids.add (fromRawID ((juce::uint64) juce::String (start, p).getLargeIntValue()));

                if (c == 0)
                    break;

                start = p + 1;
            }
        }

        return ids;
    }

    juce::String EditItemID::listToString (const juce::Array<EditItemID>& ids)
    {
        juce::StringArray texts;

        for (auto& id : ids)
            texts.add (id.toString());

        return texts.joinIntoString (",");
    }
}
