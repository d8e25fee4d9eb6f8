#include "engine/model/edit/GrooveTemplate.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"

namespace quellmark::engine
{
    namespace
    {
        bool readBool (const juce::String& text)
        {
            const auto c = text.trimStart()[0];
            return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
        }
    }

    GrooveTemplate::GrooveTemplate()
        : name (TRANS ("Unnamed"))
    {
    }

    GrooveTemplate::GrooveTemplate (const juce::XmlElement* xml)
        : GrooveTemplate()
    {
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("GROOVETEMPLATE"))
            return;

        name = xml->getStringAttribute ("name", TRANS ("Unnamed"));
        numberOfNotes = xml->getIntAttribute ("numberOfNotes", 16);
        notesPerBeat = xml->getIntAttribute ("notesPerBeat", 2);
        parameterized = xml->hasAttribute ("parameterized") && readBool (xml->getStringAttribute ("parameterized"));

        for (auto* shift : xml->getChildIterator())
            if (shift->getTagName().equalsIgnoreCase ("SHIFT"))
                shifts.add ((float) shift->getDoubleAttribute ("delta", 0.0));
    }

    void GrooveTemplate::setShiftAt (int index, float shift, float strength)
    {
        if (index < 0)
            return;

        while (shifts.size() < index)
            shifts.add (0.0f);

        if (parameterized)
            shift /= strength;

        // A zero shift at strength 0 divides to NaN, which no clamp can order.
        shift = std::isnan (shift) ? 0.0f : juce::jlimit (-1.0f, 1.0f, shift);

        if (index < shifts.size())
            shifts.set (index, shift);
        else
            shifts.add (shift);
    }

    std::unique_ptr<juce::XmlElement> GrooveTemplate::toXml() const
    {
        auto xml = std::make_unique<juce::XmlElement> ("GROOVETEMPLATE");
        xml->setAttribute ("name", name);
        xml->setAttribute ("numberOfNotes", numberOfNotes);
        xml->setAttribute ("notesPerBeat", notesPerBeat);
        xml->setAttribute ("parameterized", parameterized ? "1" : "0");

        int lastNonZero = -1;

        for (int i = 0; i < juce::jmin (numberOfNotes, shifts.size()); ++i)
            if (shifts.getUnchecked (i) != 0.0f)
                lastNonZero = i;

        for (int i = 0; i <= lastNonZero; ++i)
            xml->createNewChildElement ("SHIFT")->setAttribute ("delta", juce::roundToInt (shifts.getUnchecked (i) * 1000.0f) / 1000.0);

        return xml;
    }

    bool GrooveTemplate::isEmpty() const
    {
        for (auto shift : shifts)
            if (shift != 0.0f)
                return false;

        return true;
    }

    float GrooveTemplate::getShift (double patternIndex, float multiplier) const
    {
        if (patternIndex < 0.0 || patternIndex >= (double) shifts.size())
            return 0.0f;

        return shifts.getUnchecked ((int) patternIndex) * multiplier;
    }

    BeatPosition GrooveTemplate::applyToBeat (BeatPosition beat, float strength) const
    {
        const auto b = beat.inUnits();

        if (numberOfNotes <= 0 || notesPerBeat <= 0 || ! std::isfinite (b))
            return beat;

        const auto m = parameterized ? strength : 1.0f;
        const auto n = (double) notesPerBeat;
        const auto c = std::floor (n * b);
        // The remainders keep the sign of the note index, so notes before beat 0 read 0.
        const auto i = std::fmod (c, (double) numberOfNotes);
        const auto j = std::fmod (i + 1.0, (double) numberOfNotes);
        const auto f = (double) getShift (i, m);
        const auto g = (double) getShift (j, m);
        const auto p = (b - c / n) * n;

        return BeatPosition::fromUnits ((c + f / 2.0 + p * (1.0 + (g - f) / 2.0)) / n);
    }

    TimePosition GrooveTemplate::applyToTime (TimePosition time, float strength, Edit& edit) const
    {
        auto& tempo = edit.getTempoSequence();
        return tempo.toTime (applyToBeat (tempo.toBeats (time), strength));
    }
}
