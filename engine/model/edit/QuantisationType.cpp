#include "engine/model/edit/QuantisationType.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        struct Grid
        {
            const char* name;
            double step;
        };

        // Index 0 is "off"; the order is stored nowhere but menus list it.
        const Grid grids[] =
        {
            { "(none)",    0.0 },
            { "1/64 beat", 1.0 / 64.0 },
            { "1/32 beat", 1.0 / 32.0 },
            { "1/24 beat", 1.0 / 24.0 },
            { "1/16 beat", 1.0 / 16.0 },
            { "1/12 beat", 1.0 / 12.0 },
            { "1/9 beat",  1.0 / 9.0 },
            { "1/8 beat",  1.0 / 8.0 },
            { "1/6 beat",  1.0 / 6.0 },
            { "1/4 beat",  1.0 / 4.0 },
            { "1/3 beat",  1.0 / 3.0 },
            { "1/2 beat",  1.0 / 2.0 },
            { "1 beat",    1.0 }
        };

        constexpr int numGrids = (int) std::size (grids);

        juce::String fractionCharacters (const juce::String& s)
        {
            return s.retainCharacters ("0123456789/");
        }

        // Just under a half so that note-ons halfway between grid points go down, and
        // just under 1 so that note-offs go up unless already on the grid.
        constexpr double noteOnAdjustment = 0.4999999999;
        constexpr double noteOffAdjustment = 0.9999999999;
        constexpr double minimumNoteLength = 0.001953125;
    }

    QuantisationType::QuantisationType()
        : state (IDs::QUANTISATION)
    {
        attachToState (nullptr);
    }

    QuantisationType::QuantisationType (const juce::ValueTree& v, juce::UndoManager* um)
        : state (v)
    {
        jassert (state.hasType (IDs::QUANTISATION));
        attachToState (um);
    }

    QuantisationType::QuantisationType (const QuantisationType& other)
        : state (other.state),
          typeIndex (other.typeIndex),
          fractionOfBeat (other.fractionOfBeat)
    {
        attachToState (nullptr);
    }

    QuantisationType& QuantisationType::operator= (const QuantisationType& other)
    {
        if (this != &other)
        {
            state.removeListener (this);
            state = other.state;
            typeIndex = other.typeIndex;
            fractionOfBeat = other.fractionOfBeat;
            attachToState (nullptr);
        }

        return *this;
    }

    QuantisationType::~QuantisationType()
    {
        state.removeListener (this);
    }

    void QuantisationType::attachToState (juce::UndoManager* um)
    {
        state.addListener (this);
        typeName.referTo (state, IDs::type, um, {});
        amount.referTo (state, IDs::amount, um, 1.0f);
        quantiseNoteOffs.referTo (state, IDs::quantiseNoteOffs, um, true);
        updateTypeIndex();
    }

    void QuantisationType::updateTypeIndex()
    {
        const auto wanted = fractionCharacters (typeName.get());
        typeIndex = 0;

        for (int i = numGrids; --i >= 0;)
        {
            if (fractionCharacters (grids[i].name) == wanted)
            {
                typeIndex = i;
                break;
            }
        }

        fractionOfBeat = grids[typeIndex].step;
    }

    void QuantisationType::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
    {
        if (v == state && property == IDs::type)
        {
            typeName.forceUpdateOfCachedValue();
            updateTypeIndex();
        }
    }

    juce::String QuantisationType::getTypeName (bool translated) const
    {
        if (! juce::isPositiveAndBelow (typeIndex, numGrids))
            return {};

        const juce::String name (grids[typeIndex].name);
        return translated ? TRANS (name) : name;
    }

    juce::StringArray QuantisationType::getQuantiseTypeNames (bool translated)
    {
        juce::StringArray names;

        for (auto& g : grids)
            names.add (translated ? TRANS (g.name) : juce::String (g.name));

        return names;
    }

    BeatPosition QuantisationType::roundBeatToGrid (BeatPosition beat, double adjustment) const
    {
        if (typeIndex == 0)
            return beat;

        const auto b = beat.inUnits();
        const auto g = std::floor (b / fractionOfBeat + adjustment) * fractionOfBeat;
        const auto proportion = (double) amount.get();

        if (proportion != 1.0)
            return BeatPosition::fromUnits (b + (g - b) * proportion);

        return BeatPosition::fromUnits (g);
    }

    TimePosition QuantisationType::roundTime (TimePosition time, double adjustment, Edit& edit) const
    {
        if (typeIndex == 0)
            return time;

        auto& tempo = edit.getTempoSequence();
        const auto b = tempo.toBeats (time).inUnits();
        const auto g = std::floor (b / fractionOfBeat + adjustment) * fractionOfBeat;
        const auto snapped = tempo.toTime (BeatPosition::fromUnits (g));
        const auto proportion = (double) amount.get();

        if (proportion < 1.0)
            return TimePosition::fromUnits (time.inUnits() + (snapped.inUnits() - time.inUnits()) * proportion);

        return snapped;
    }

    void QuantisationType::applyToSequence (juce::MidiMessageSequence& sequence, Edit& edit, TimePosition start) const
    {
        if (typeIndex == 0 || ! (amount.get() > 0.0f))
            return;

        const auto s = start.inUnits();
        const bool noteOffsToo = quantiseNoteOffs.get();

        auto round = [&] (double relativeTime, double adjustment)
        {
            return roundTime (TimePosition::fromUnits (s + relativeTime), adjustment, edit).inUnits() - s;
        };

        for (int i = sequence.getNumEvents(); --i >= 0;)
        {
            auto* event = sequence.getEventPointer (i);
            auto& message = event->message;
            const auto e = message.getTimeStamp();

            if (message.isNoteOn (false))
            {
                const auto n = round (e, noteOnAdjustment);

                if (auto* noteOff = event->noteOffObject)
                {
                    const auto f = noteOff->message.getTimeStamp();

                    if (noteOffsToo)
                    {
                        auto m = round (f, noteOffAdjustment);

                        if (m <= n)
                            m = round (n + minimumNoteLength, noteOffAdjustment);

                        noteOff->message.setTimeStamp (m);
                    }
                    else
                    {
                        noteOff->message.setTimeStamp (f - e + n);
                    }
                }

                message.setTimeStamp (n);
            }
            else if (message.isNoteOff (true))
            {
                if (noteOffsToo)
                    message.setTimeStamp (round (e, noteOffAdjustment));
            }
        }

        // Moved events may now be out of order; the pairs survive a sort.
        sequence.sort();
    }
}
