#include "engine/model/edit/GrooveTemplate.h"
#include "engine/model/edit/GrooveTemplateManager.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/utilities/PropertyStorage.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    GrooveTemplate makeGroove (int numNotes, int perBeat, std::initializer_list<float> shifts, bool parameterized = false)
    {
        GrooveTemplate t;
        t.numberOfNotes = numNotes;
        t.notesPerBeat = perBeat;
        t.parameterized = parameterized;
        t.shifts.addArray (shifts.begin(), (int) shifts.size());
        return t;
    }

    double applied (const GrooveTemplate& t, double beat, float strength = 1.0f)
    {
        return t.applyToBeat (BeatPosition::fromUnits (beat), strength).inUnits();
    }

    std::unique_ptr<juce::XmlElement> parse (const char* text)
    {
        return juce::parseXML (juce::String (text));
    }
}

TEST (GrooveTemplateTest, SwingMovesOffBeatsAndStretchesTheRest)
{
    const auto swing = makeGroove (2, 2, { 0.0f, 0.66f }, true);

    const std::pair<double, double> cases[] = {
        { 0.0, 0.0 }, { 0.5, 0.665 }, { 0.75, 0.8325 }, { 1.0, 1.0 }, { 1.5, 1.665 },
        { 0.25, 0.3325 },
        { -0.25, -0.25 },   // before beat 0 the remainders are negative and read no shift
        { -1.0, -1.0 },
    };

    for (auto [in, out] : cases)
        EXPECT_NEAR (applied (swing, in), out, 1e-6) << in;

    EXPECT_NEAR (applied (swing, 0.5, 0.0f), 0.5, 1e-12);
    EXPECT_NEAR (applied (swing, 0.5, 0.5f), 0.5825, 1e-6);

    auto plain = swing;
    plain.parameterized = false;
    EXPECT_NEAR (applied (plain, 0.5, 0.0f), 0.665, 1e-6);
}

TEST (GrooveTemplateTest, TemplatesWithoutNotesLeavePositionsUnchanged)
{
    auto fromXml = parse (R"(<GROOVETEMPLATE numberOfNotes="0" notesPerBeat="0"><SHIFT delta="0.5"/></GROOVETEMPLATE>)");

    const GrooveTemplate grooves[] = {
        makeGroove (0, 2, { 0.0f, 0.66f }),
        makeGroove (2, 0, { 0.0f, 0.66f }),
        makeGroove (-3, -1, { 0.5f }),
        makeGroove (16, 2, {}),
        GrooveTemplate (fromXml.get()),
    };

    for (auto& t : grooves)
    {
        for (double beat : { -2.5, -0.25, 0.0, 0.5, 0.75, 1000.25 })
            EXPECT_EQ (applied (t, beat), beat) << t.numberOfNotes << "/" << t.notesPerBeat;

        EXPECT_NE (t.toXml(), nullptr);
    }

    EXPECT_EQ (grooves[0].toXml()->getNumChildElements(), 0);
}

TEST (GrooveTemplateTest, ApplyToTimeWorksInBeatsOfTheEdit)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();
    edit->getTempoSequence().getTempo (0)->set ({}, 60.0, 1.0f, false);

    const auto swing = makeGroove (2, 2, { 0.0f, 0.66f });
    EXPECT_NEAR (swing.applyToTime (TimePosition::fromUnits (2.5), 1.0f, *edit).inUnits(), 2.665, 1e-6);
}

TEST (GrooveTemplateTest, SetShiftAtPadsClampsAndScales)
{
    GrooveTemplate t;
    t.setShiftAt (3, 0.25f, 1.0f);
    t.setShiftAt (1, 2.0f, 1.0f);
    t.setShiftAt (4, -3.0f, 1.0f);
    t.setShiftAt (-1, 0.5f, 1.0f);
    EXPECT_EQ (t.shifts, juce::Array<float> ({ 0.0f, 1.0f, 0.0f, 0.25f, -1.0f }));

    t.parameterized = true;
    t.setShiftAt (0, 0.25f, 0.5f);
    t.setShiftAt (2, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (t.shifts[0], 0.5f);
    EXPECT_EQ (t.shifts[2], 0.0f);
}

TEST (GrooveTemplateTest, XmlWritesShiftsUpToTheLastNonZeroAndReadsBack)
{
    auto t = makeGroove (16, 4, { 0.1234f, 0.0f, 0.0004f, 0.0f, 0.0f, -0.5f, 0.0f });
    t.setName ("Mine");
    t.parameterized = true;

    auto xml = t.toXml();
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               R"(<GROOVETEMPLATE name="Mine" numberOfNotes="16" notesPerBeat="4" parameterized="1">)"
               R"(<SHIFT delta="0.123"/><SHIFT delta="0.0"/><SHIFT delta="0.0"/><SHIFT delta="0.0"/>)"
               R"(<SHIFT delta="0.0"/><SHIFT delta="-0.5"/></GROOVETEMPLATE>)");

    const GrooveTemplate read (xml.get());
    EXPECT_EQ (read.name, "Mine");
    EXPECT_EQ (read.numberOfNotes, 16);
    EXPECT_EQ (read.notesPerBeat, 4);
    EXPECT_TRUE (read.parameterized);
    EXPECT_EQ (read.shifts.size(), 6);
    EXPECT_FLOAT_EQ (read.shifts[5], -0.5f);

    EXPECT_EQ (makeGroove (16, 2, { 0.0f, 0.0f }).toXml()->getNumChildElements(), 0);
}

TEST (GrooveTemplateTest, ReadingIsLenientAboutCaseAndMissingValues)
{
    struct Case { const char* xml; juce::String name; int notes, perBeat; bool parameterized; juce::Array<float> shifts; };

    const Case cases[] = {
        { R"(<grooveTemplate name="a" parameterized=" yes"><shift delta="0.25"/><SHIFT/><OTHER delta="1"/></grooveTemplate>)",
          "a", 16, 2, true, { 0.25f, 0.0f } },
        { R"(<GROOVETEMPLATE numberOfNotes="4" notesPerBeat="1" parameterized="True"/>)", "Unnamed", 4, 1, true, {} },
        { R"(<GROOVETEMPLATE parameterized="0" NAME="ignored"><SHIFT delta="- 0.5"/></GROOVETEMPLATE>)", "Unnamed", 16, 2, false, { 0.0f } },
        { R"(<SOMETHINGELSE name="x" numberOfNotes="3"><SHIFT delta="1"/></SOMETHINGELSE>)", "Unnamed", 16, 2, false, {} },
    };

    for (auto& c : cases)
    {
        auto xml = parse (c.xml);
        const GrooveTemplate t (xml.get());
        EXPECT_EQ (t.name, c.name) << c.xml;
        EXPECT_EQ (t.numberOfNotes, c.notes) << c.xml;
        EXPECT_EQ (t.notesPerBeat, c.perBeat) << c.xml;
        EXPECT_EQ (t.parameterized, c.parameterized) << c.xml;
        EXPECT_EQ (t.shifts, c.shifts) << c.xml;
    }

    EXPECT_EQ (GrooveTemplate (nullptr).numberOfNotes, 16);
}

namespace
{
    struct GrooveManagerTest  : public ::testing::Test
    {
        std::unique_ptr<juce::XmlElement> stored()
        {
            return testEngine.engine.getPropertyStorage().getXmlSetting (SettingID::GrooveTemplates);
        }

        juce::StringArray activeNames()
        {
            juce::StringArray names;

            for (int i = 0; i < manager().getNumTemplates(); ++i)
                names.add (manager().getTemplate (i)->name);

            return names;
        }

        GrooveTemplateManager& manager()    { return testEngine.engine.getGrooveTemplateManager(); }

        quellmark::testing::TestEngine testEngine;
    };
}

TEST_F (GrooveManagerTest, StartsWithTheBuiltInTemplatesWithoutSaving)
{
    auto& m = manager();
    EXPECT_EQ (stored(), nullptr);
    EXPECT_EQ (m.getNumTemplates(), 176);
    EXPECT_EQ (m.getTemplateByName ("Basic 8th Swing"), nullptr);

    const auto names = activeNames();
    EXPECT_EQ (names[0], "slightly random");
    EXPECT_EQ (names[2], "Swing 1/4 05%");
    EXPECT_EQ (names[79], "Swing 1/2 05%");
    EXPECT_EQ (names[175], "FastSlow2 25%");

    struct Case { const char* name; int notes, perBeat; juce::Array<float> shifts; };

    const Case cases[] = {
        { "Swing 1/4 50%",      2, 4, { 0.0f, 0.506f } },
        { "PushSwing 1/2 05%",  8, 2, { 0.0f, 0.058f, 0.0f, 0.052f, -0.032f, 0.052f, 0.0f, 0.052f } },
        { "PullSwing 1/4 45%",  8, 4, { 0.0f, 0.45f, 0.0f, 0.45f, 0.172f, 0.45f, 0.0f, 0.45f } },
        { "PushSwing 1/4 95%",  8, 4, { 0.0f, 0.95f, 0.0f, 0.95f, -0.272f, 0.95f, 0.0f, 0.95f } },
        { "PullSnare 1/2 50%",  8, 2, { 0.0f, 0.0f, 0.0f, 0.0f, 0.5f } },
        { "FastSlow 10%",       4, 1, { 0.0f, -0.05f, -0.1f, -0.05f } },
        { "SlowFast2 25%",      8, 1, { 0.0f, 0.062f, 0.125f, 0.186f, 0.25f, 0.186f, 0.125f, 0.062f } },
    };

    for (auto& c : cases)
    {
        const auto* t = m.getTemplateByName (c.name);
        ASSERT_NE (t, nullptr) << c.name;
        EXPECT_EQ (t->numberOfNotes, c.notes) << c.name;
        EXPECT_EQ (t->notesPerBeat, c.perBeat) << c.name;
        ASSERT_EQ (t->shifts.size(), c.shifts.size()) << c.name;

        for (int i = 0; i < c.shifts.size(); ++i)
            EXPECT_NEAR (t->shifts[i], c.shifts[i], 1e-6) << c.name << " shift " << i;
    }

    m.useParameterizedGrooves (true);
    EXPECT_EQ (m.getNumTemplates(), 199);
    EXPECT_EQ (activeNames()[176], "New Slightly Random");
    EXPECT_EQ (m.getTemplateByName ("PullSwing 1/4")->shifts[4], 0.0f);
    EXPECT_EQ (m.getTemplateByName ("PullSwing 1/2")->shifts[4], 0.5f);
    EXPECT_EQ (activeNames()[198], "Basic 16th Swing");
    EXPECT_NEAR (applied (*m.getTemplateByName ("Basic 8th Swing"), 0.5), 0.665, 1e-6);
}

TEST_F (GrooveManagerTest, LoadsStoredTemplatesAndAddsOnlyMissingBuiltIns)
{
    testEngine.engine.getPropertyStorage().setXmlSetting (SettingID::GrooveTemplates, *parse (
        R"(<GROOVETEMPLATES><GROOVETEMPLATE name="Mine" parameterized="1"><SHIFT delta="0.3"/></GROOVETEMPLATE>)"
        R"(<GROOVETEMPLATE name="Basic 8th Swing" numberOfNotes="4"/><NOTATEMPLATE name="x"/></GROOVETEMPLATES>)"));

    auto& m = manager();
    m.useParameterizedGrooves (true);
    EXPECT_EQ (activeNames(), juce::StringArray ({ "Mine", "Basic 8th Swing", "Basic 16th Swing" }));
    EXPECT_EQ (m.getTemplateByName ("Basic 8th Swing")->numberOfNotes, 4);
    EXPECT_FLOAT_EQ (m.getTemplateByName ("Mine")->shifts[0], 0.3f);

    m.useParameterizedGrooves (false);
    EXPECT_EQ (activeNames(), juce::StringArray ({ "Basic 8th Swing" }));
}

TEST_F (GrooveManagerTest, MalformedSettingsFallBackToTheBuiltIns)
{
    testEngine.engine.getPropertyStorage().setXmlSetting (SettingID::GrooveTemplates, juce::XmlElement ("WRONG"));
    EXPECT_EQ (manager().getNumTemplates(), 176);
}

TEST_F (GrooveManagerTest, StoringGivesUniqueNamesAndSaves)
{
    auto& m = manager();
    m.replaceTemplatesFromXml (juce::XmlElement ("GROOVETEMPLATES"));
    EXPECT_EQ (m.getNumTemplates(), 0);

    auto store = [&] (const juce::String& name, int index = -1)
    {
        auto t = makeGroove (2, 2, { 0.0f, 0.5f }, true);
        t.setName (name);
        m.storeTemplate (index, t);
    };

    for (auto name : { "Groove", "Groove", "  Groove  ", "Groove (7)", "Groove (7)", "(3)", "Groove (x)", "", "   " })
        store (name);

    EXPECT_EQ (activeNames(), juce::StringArray ({ "Groove", "Groove (2)", "Groove (3)", "Groove (7)", "Groove (4)",
                                                   "(3)", "Groove (x)", "Unnamed", "Unnamed (2)" }));

    // Replacing an entry keeps its place and may keep its own name.
    store ("Groove (2)", 1);
    store ("Groove", 4);
    EXPECT_EQ (activeNames()[1], "Groove (2)");
    EXPECT_EQ (activeNames()[4], "Groove (4)");
    EXPECT_EQ (m.getNumTemplates(), 9);
    EXPECT_FALSE (m.getTemplate (0)->parameterized);

    store ("0123456789 0123456789 0123456789 0123456789");
    EXPECT_EQ (activeNames()[9], "0123456789 0123456789 0123456789");
    store ("0123456789012345678901234567890 and more");
    EXPECT_EQ (activeNames()[10], "0123456789012345678901234567890 ");

    auto saved = stored();
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getNumChildElements(), 11);
    EXPECT_EQ (saved->getChildElement (4)->getStringAttribute ("name"), "Groove (4)");

    m.replaceTemplatesFromXml (juce::XmlElement ("GROOVETEMPLATES"));
    m.reloadFromSettings();
    EXPECT_EQ (activeNames()[4], "Groove (4)");
    EXPECT_EQ (m.getNumTemplates(), 11);
}

TEST_F (GrooveManagerTest, RemovingDeletesOnlyActiveTemplatesAndSaves)
{
    auto& m = manager();
    m.removeTemplate (0);
    EXPECT_EQ (m.getNumTemplates(), 175);
    EXPECT_EQ (activeNames()[0], "more random");

    m.removeTemplate (175);
    m.removeTemplate (-1);
    EXPECT_EQ (m.getNumTemplates(), 175);

    m.useParameterizedGrooves (true);
    EXPECT_NE (m.getTemplateByName ("Basic 8th Swing"), nullptr);
    EXPECT_EQ (stored()->getNumChildElements(), 198);
}
