#include "engine/model/edit/GrooveTemplateManager.h"

#include "engine/model/edit/ActiveEditList.h"
#include "engine/model/edit/Edit.h"
#include "engine/playback/TransportControl.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/PropertyStorage.h"

namespace quellmark::engine
{
    namespace
    {
        void addTemplate (juce::XmlElement& list, const juce::String& name, int numNotes, int perBeat,
                          bool parameterized, std::initializer_list<float> shifts)
        {
            GrooveTemplate t;
            t.name = name;
            t.numberOfNotes = numNotes;
            t.notesPerBeat = perBeat;
            t.parameterized = parameterized;
            t.shifts.addArray (shifts.begin(), (int) shifts.size());
            list.addChildElement (t.toXml().release());
        }

        const std::initializer_list<float> slightlyRandom { 0.046f, -0.033f, -0.026f, 0.039f, -0.039f, 0.0f, 0.026f, -0.046f,
                                                            0.033f, -0.053f, 0.039f, -0.046f, -0.033f, 0.039f, 0.053f, -0.046f };
        const std::initializer_list<float> moreRandom { 0.145f, 0.026f, -0.112f, 0.046f, -0.092f, 0.151f, 0.079f, -0.086f,
                                                        0.046f, -0.138f, -0.092f, 0.026f, -0.053f, 0.105f, 0.026f, -0.105f };

        juce::String percent (int p)
        {
            return juce::String (p).paddedLeft ('0', 2) + "%";
        }

        std::unique_ptr<juce::XmlElement> createDefaultGrooves()
        {
            static const float swing[] = { 0.052f, 0.104f, 0.156f, 0.208f, 0.26f, 0.305f, 0.351f, 0.409f, 0.455f, 0.506f,
                                           0.556f, 0.604f, 0.654f, 0.708f, 0.758f, 0.805f, 0.855f, 0.909f, 0.959f };
            static const float pushPullLow[][3] = { { 0.058f, 0.052f, 0.032f }, { 0.100f, 0.100f, 0.052f }, { 0.158f, 0.152f, 0.062f },
                                                    { 0.200f, 0.200f, 0.082f }, { 0.258f, 0.252f, 0.100f }, { 0.300f, 0.300f, 0.132f },
                                                    { 0.350f, 0.350f, 0.152f } };
            static const float snare[] = { 0.052f, 0.100f, 0.152f, 0.200f, 0.252f, 0.300f, 0.352f, 0.400f, 0.452f, 0.500f };
            static const float slowFast2[][4] = { { 0.012f, 0.025f, 0.038f, 0.050f }, { 0.025f, 0.050f, 0.075f, 0.100f },
                                                  { 0.037f, 0.075f, 0.113f, 0.150f }, { 0.050f, 0.100f, 0.150f, 0.200f },
                                                  { 0.062f, 0.125f, 0.186f, 0.250f } };

            auto list = std::make_unique<juce::XmlElement> ("GROOVETEMPLATES");
            addTemplate (*list, "slightly random", 16, 2, false, slightlyRandom);
            addTemplate (*list, "more random", 16, 2, false, moreRandom);

            for (auto [division, perBeat] : { std::pair { "1/4", 4 }, std::pair { "1/2", 2 } })
            {
                const auto suffix = juce::String (" ") + division + " ";

                for (int i = 0; i < 19; ++i)
                    addTemplate (*list, "Swing" + suffix + percent ((i + 1) * 5), 2, perBeat, false, { 0.0f, swing[i] });

                for (bool push : { true, false })
                {
                    for (int i = 0; i < 19; ++i)
                    {
                        const auto p = (i + 1) * 5;
                        const auto a = i < 7 ? pushPullLow[i][0] : (float) p / 100.0f;
                        const auto b = i < 7 ? pushPullLow[i][1] : (float) p / 100.0f;
                        const auto c = i < 7 ? pushPullLow[i][2] : 0.162f + 0.01f * (float) (i - 7);
                        addTemplate (*list, (push ? "PushSwing" : "PullSwing") + suffix + percent (p), 8, perBeat, false,
                                     { 0.0f, a, 0.0f, b, push ? -c : c, b, 0.0f, b });
                    }
                }

                for (bool push : { true, false })
                    for (int i = 0; i < 10; ++i)
                        addTemplate (*list, (push ? "PushSnare" : "PullSnare") + suffix + percent ((i + 1) * 5), 8, perBeat, false,
                                     { 0.0f, 0.0f, 0.0f, 0.0f, push ? -snare[i] : snare[i] });
            }

            for (float sign : { 1.0f, -1.0f })
            {
                for (int i = 0; i < 5; ++i)
                {
                    const auto p = (i + 1) * 5;
                    const auto h = sign * (float) p / 200.0f;
                    addTemplate (*list, (sign > 0 ? "SlowFast " : "FastSlow ") + percent (p), 4, 1, false, { 0.0f, h, 2.0f * h, h });
                }
            }

            for (float sign : { 1.0f, -1.0f })
            {
                for (int i = 0; i < 5; ++i)
                {
                    const auto* q = slowFast2[i];
                    addTemplate (*list, (sign > 0 ? "SlowFast2 " : "FastSlow2 ") + percent ((i + 1) * 5), 8, 1, false,
                                 { 0.0f, sign * q[0], sign * q[1], sign * q[2], sign * q[3], sign * q[2], sign * q[1], sign * q[0] });
                }
            }

            return list;
        }

        std::unique_ptr<juce::XmlElement> createParameterizedGrooves()
        {
            auto list = std::make_unique<juce::XmlElement> ("GROOVETEMPLATES");
            addTemplate (*list, "New Slightly Random", 16, 2, true, slightlyRandom);
            addTemplate (*list, "new more random", 16, 2, true, moreRandom);

            for (auto [division, perBeat] : { std::pair { "1/4", 4 }, std::pair { "1/2", 2 }, std::pair { "1/1", 1 } })
            {
                const auto suffix = juce::String (" ") + division;
                // The quarter-beat pull swing has always shipped without its fifth shift.
                const auto pullShift = perBeat == 4 ? 0.0f : 0.5f;

                addTemplate (*list, "Swing" + suffix, 2, perBeat, true, { 0.0f, 1.0f });
                addTemplate (*list, "PushSwing" + suffix, 8, perBeat, true, { 0.0f, 1.0f, 0.0f, 1.0f, -0.5f, 1.0f, 0.0f, 1.0f });
                addTemplate (*list, "PullSwing" + suffix, 8, perBeat, true, { 0.0f, 1.0f, 0.0f, 1.0f, pullShift, 1.0f, 0.0f, 1.0f });
                addTemplate (*list, "PushSnare" + suffix, 8, perBeat, true, { 0.0f, 0.0f, 0.0f, 0.0f, -1.0f });
                addTemplate (*list, "PullSnare" + suffix, 8, perBeat, true, { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f });
            }

            addTemplate (*list, "Slow Fast", 4, 1, true, { 0.0f, 0.5f, 1.0f, 0.5f });
            addTemplate (*list, "Fast Slow", 4, 1, true, { 0.0f, -0.5f, 1.0f, -0.5f });
            addTemplate (*list, "Slow Fast 2", 8, 1, true, { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f });
            addTemplate (*list, "Fast Slow 2", 8, 1, true, { 0.0f, -0.25f, -0.5f, -0.75f, -1.0f, -0.75f, -0.5f, -0.25f });
            return list;
        }

        /** The text before a trailing "(digits)", trimmed; otherwise the name itself. */
        juce::String getBaseName (const juce::String& name)
        {
            const auto trimmed = name.trimEnd();
            const auto open = name.indexOfChar ('(');
            const auto close = name.indexOfChar (')');

            if (trimmed.endsWithChar (')') && open > 0 && open < close
                 && name.substring (open + 1, close).containsOnly ("0123456789"))
                return name.substring (0, open).trim();

            return name;
        }

        constexpr int maxNameLength = 32;
    }

    GrooveTemplateManager::GrooveTemplateManager (Engine& e)
        : engine (e)
    {
        reloadFromSettings();

        if (knownGrooves.isEmpty())
            replaceTemplatesFromXml (*createDefaultGrooves());

        if (! std::any_of (knownGrooves.begin(), knownGrooves.end(), [] (auto* t) { return t->parameterized; }))
        {
            const auto parameterizedGrooves = createParameterizedGrooves();

            for (auto* xml : parameterizedGrooves->getChildIterator())
                knownGrooves.add (std::make_unique<GrooveTemplate> (xml));
        }

        auto addSwingIfMissing = [this] (const juce::String& name, int perBeat)
        {
            if (std::any_of (knownGrooves.begin(), knownGrooves.end(), [&] (auto* t) { return t->name == name; }))
                return;

            auto t = std::make_unique<GrooveTemplate>();
            t->name = name;
            t->numberOfNotes = 2;
            t->notesPerBeat = perBeat;
            t->parameterized = true;
            t->shifts.addArray ({ 0.0f, 0.66f });
            knownGrooves.add (std::move (t));
        };

        addSwingIfMissing ("Basic 8th Swing", 2);
        addSwingIfMissing ("Basic 16th Swing", 4);
        rebuildActiveGrooves();
    }

    GrooveTemplateManager::~GrooveTemplateManager() = default;

    void GrooveTemplateManager::useParameterizedGrooves (bool b)
    {
        useParameterized = b;
        rebuildActiveGrooves();
    }

    void GrooveTemplateManager::reloadFromSettings()
    {
        if (auto xml = engine.getPropertyStorage().getXmlSetting (SettingID::GrooveTemplates))
            replaceTemplatesFromXml (*xml);
    }

    void GrooveTemplateManager::replaceTemplatesFromXml (const juce::XmlElement& xml)
    {
        activeGrooves.clear();
        knownGrooves.clear();

        if (xml.getTagName().equalsIgnoreCase ("GROOVETEMPLATES"))
            for (auto* child : xml.getChildIterator())
                if (child->getTagName().equalsIgnoreCase ("GROOVETEMPLATE"))
                    knownGrooves.add (std::make_unique<GrooveTemplate> (child));

        rebuildActiveGrooves();
    }

    void GrooveTemplateManager::saveToSettings()
    {
        juce::XmlElement list ("GROOVETEMPLATES");

        for (auto* t : knownGrooves)
            list.addChildElement (t->toXml().release());

        engine.getPropertyStorage().setXmlSetting (SettingID::GrooveTemplates, list);
    }

    const GrooveTemplate* GrooveTemplateManager::getTemplateByName (const juce::String& name) const
    {
        for (auto* t : activeGrooves)
            if (t->name == name)
                return t;

        return nullptr;
    }

    void GrooveTemplateManager::storeTemplate (int index, const GrooveTemplate& templateToStore)
    {
        // The template may be the very one replaced below, so work from a copy.
        auto newTemplate = std::make_unique<GrooveTemplate> (templateToStore);

        const auto position = knownGrooves.indexOf (activeGrooves[index]);

        auto name = newTemplate->name.trim();
        name = name.isEmpty() ? TRANS ("Unnamed") : name.substring (0, maxNameLength);
        const auto baseName = getBaseName (name);

        if (position >= 0)
            knownGrooves.remove (position);

        rebuildActiveGrooves();

        for (int counter = 2; getTemplateByName (name) != nullptr; ++counter)
            name = baseName + " (" + juce::String (counter) + ")";

        newTemplate->name = name;
        newTemplate->parameterized = useParameterized;
        knownGrooves.insert (position, newTemplate.release());

        saveToSettings();
        rebuildActiveGrooves();
        restartPlaybackOfAllEdits();
    }

    void GrooveTemplateManager::removeTemplate (int index)
    {
        const auto position = knownGrooves.indexOf (activeGrooves[index]);

        if (position >= 0)
        {
            activeGrooves.clear();
            knownGrooves.remove (position);
        }

        rebuildActiveGrooves();
        saveToSettings();
        restartPlaybackOfAllEdits();
    }

    void GrooveTemplateManager::rebuildActiveGrooves()
    {
        activeGrooves.clear();

        for (auto* t : knownGrooves)
            if (useParameterized || ! t->parameterized)
                activeGrooves.add (t);
    }

    void GrooveTemplateManager::restartPlaybackOfAllEdits()
    {
        // Playback keeps its own copies of the templates; a restart makes it take fresh ones.
        for (auto* edit : engine.getActiveEdits().getEdits())
        {
            auto& transport = edit->getTransport();

            if (transport.isRecording())
                transport.stop (false, false);

            edit->restartPlayback();
        }
    }
}
