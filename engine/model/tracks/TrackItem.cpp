#include "engine/model/tracks/TrackItem.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"

namespace quellmark::engine
{
    TrackItem::TrackItem (Edit& e, EditItemID id, Type t)
        : EditItem (id, e), type (t)
    {
    }

    TrackItem::~TrackItem()
    {
        notifyListenersOfDeletion();
    }

    TrackItem::Type TrackItem::typeFromName (const juce::String& name)
    {
        struct Word { const char* word; Type type; };

        static const Word words[] =
        {
            { "wave",            Type::wave },
            { "midi",            Type::midi },
            { "edit",            Type::edit },
            { "sequencer",       Type::step },
            { "marker",          Type::marker },
            { "barsBeatsMarker", Type::marker },
            { "absoluteMarker",  Type::marker },
            { "pitch",           Type::pitch },
            { "timesig",         Type::timeSig },
            { "collection",      Type::collection },
            { "video",           Type::video },
            { "chord",           Type::chord },
            { "arranger",        Type::arranger },
            { "container",       Type::container }
        };

        for (const auto& w : words)
            if (name == w.word)
                return w.type;

        return Type::unknown;
    }

    juce::Identifier TrackItem::clipStateTypeFor (Type t)
    {
        switch (t)
        {
            case Type::wave:        return IDs::AUDIOCLIP;
            case Type::midi:        return IDs::MIDICLIP;
            case Type::edit:        return IDs::EDITCLIP;
            case Type::step:        return IDs::STEPCLIP;
            case Type::marker:      return IDs::MARKERCLIP;
            case Type::chord:       return IDs::CHORDCLIP;
            case Type::arranger:    return IDs::ARRANGERCLIP;
            case Type::container:   return IDs::CONTAINERCLIP;
            case Type::unknown:
            case Type::pitch:
            case Type::timeSig:
            case Type::collection:
            case Type::video:
            case Type::recording:
            default:                return {};
        }
    }

    juce::String TrackItem::newItemNameFor (Type t)
    {
        switch (t)
        {
            case Type::wave:        return TRANS ("New Audio Clip");
            case Type::midi:        return TRANS ("New MIDI Clip");
            case Type::edit:        return TRANS ("New Edit Clip");
            case Type::step:        return TRANS ("New Step Clip");
            case Type::marker:      return TRANS ("New Marker");
            case Type::arranger:    return TRANS ("New Arranger");
            case Type::container:   return TRANS ("New Container Clip");
            case Type::unknown:
            case Type::pitch:
            case Type::timeSig:
            case Type::collection:
            case Type::video:
            case Type::recording:
            case Type::chord:
            default:                return {};
        }
    }
}
