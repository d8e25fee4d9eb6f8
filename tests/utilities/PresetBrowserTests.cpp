#include <gtest/gtest.h>
#include "tests/common/TestHelpers.h"
#include "utilities/ContrastingTextColour.h"
#include "utilities/PresetBrowser.h"

#include <set>

using namespace quellmark_utilities;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    juce::ValueTree makePreset (const juce::String& name, const juce::String& category, const juce::String& author)
    {
        return juce::ValueTree ("PRESET", { { "name", name }, { "category", category }, { "author", author } });
    }

    juce::StringArray namesOf (const PresetBrowser::PresetArray& presets)
    {
        juce::StringArray names;

        for (const auto& p : presets)
            names.add (p["name"].toString());

        return names;
    }

    /** A column over one property: it offers the distinct values, and an empty selection
        lets everything through. */
    struct PropertyColumn
    {
        explicit PropertyColumn (juce::Identifier p) : property (p) {}

        juce::StringArray getValues (const PresetBrowser::PresetArray& presets) const
        {
            juce::StringArray values;

            for (const auto& p : presets)
                values.addIfNotAlreadyThere (p[property].toString());

            values.sort (false);
            return values;
        }

        bool matches (const juce::StringArray& selected, const juce::ValueTree& preset)
        {
            ++matchCalls;
            emptySelectionCalls += selected.isEmpty() ? 1 : 0;
            return selected.isEmpty() || selected.contains (preset[property].toString());
        }

        void addTo (PresetBrowser& browser, const juce::String& name, juce::Colour colour)
        {
            browser.addFilterColumn (name, colour,
                                     [this] (const PresetBrowser::PresetArray& p) { return getValues (p); },
                                     [this] (const juce::StringArray& s, const juce::ValueTree& p) { return matches (s, p); });
        }

        juce::Identifier property;
        int matchCalls = 0, emptySelectionCalls = 0;
    };

    struct PresetBrowserTest  : public ::testing::Test
    {
        PresetBrowserTest()
        {
            for (auto [name, category, author] : { std::tuple { "Deep", "Bass", "Ann" },
                                                   std::tuple { "Wobble", "Bass", "Bob" },
                                                   std::tuple { "Glass", "Keys", "Ann" },
                                                   std::tuple { "Choir", "Pad", "Cid" } })
                root.appendChild (makePreset (name, category, author), nullptr);

            browser = std::make_unique<PresetBrowser> (root);
            browser->setSize (1000, 600);
            browser->onPresetSelected = [this] (const juce::ValueTree& p) { selections.add (p); };
        }

        juce::ValueTree root { "PRESETS" };
        std::unique_ptr<PresetBrowser> browser;
        juce::Array<juce::ValueTree> selections;
        PropertyColumn categories { "category" }, authors { "author" };
    };

    struct BrowserLookAndFeel  : public juce::LookAndFeel_V4,
                                 public PresetBrowser::LookAndFeelMethods
    {
        int getFilterHeaderHeight() override        { return 20; }

        void layoutPresetBrowser (PresetBrowser&, juce::Array<PresetBrowser::FilterComponent*>& filters,
                                  juce::Component*, PresetBrowser::PresetList* list,
                                  PresetBrowser::SearchComponent*, PresetBrowser::PreviewComponent*) override
        {
            ++layouts;

            for (int i = 0; i < filters.size(); ++i)
                filters[i]->setBounds (i * 100, 0, 100, 300);

            if (list != nullptr)
                list->setBounds (500, 0, 200, 300);
        }

        void drawPresetListBackground (juce::Graphics&, PresetBrowser::PresetList&, juce::Rectangle<int>) override  { drawn.add ("list background"); }
        void drawPresetListItem (juce::Graphics&, PresetBrowser::PresetList&, const juce::ValueTree& p,
                                 juce::Rectangle<int>, bool) override                                         { drawn.add ("item " + p["name"].toString()); }
        void drawFilterBackground (juce::Graphics&, PresetBrowser::FilterComponent&, juce::Colour, juce::Rectangle<int>) override { drawn.add ("filter background"); }
        void drawFilterHeader (juce::Graphics&, PresetBrowser::FilterComponent&, const juce::String& name,
                               juce::Colour, juce::Rectangle<int> area) override                            { drawn.add ("header " + name + " " + area.toString()); }
        void drawFilterItem (juce::Graphics&, PresetBrowser::FilterComponent&, const juce::String& value,
                             juce::Rectangle<int>, bool) override                                           { drawn.add ("value " + value); }

        int layouts = 0;
        juce::StringArray drawn;
    };
}

TEST_F (PresetBrowserTest, WithoutColumnsListsEveryPresetThatPassesTheFilter)
{
    auto& list = browser->getPresetList();
    EXPECT_EQ (namesOf (list.getItems()), juce::StringArray ({ "Deep", "Wobble", "Glass", "Choir" }));
    EXPECT_EQ (list.getSelectedPreset(), root.getChild (0));

    list.filter = [] (const juce::ValueTree& p) { return p["author"] == "Ann"; };
    list.sorter = [] (const juce::ValueTree& a, const juce::ValueTree& b) { return a["name"].toString() < b["name"].toString(); };
    list.refresh();
    EXPECT_EQ (namesOf (list.getItems()), juce::StringArray ({ "Deep", "Glass" }));

    juce::ValueTree chosen;
    browser->onPresetChosen = [&] (const juce::ValueTree& p) { chosen = p; };
    list.returnKeyPressed (1);
    EXPECT_EQ (chosen, root.getChild (2));
}

TEST_F (PresetBrowserTest, ColumnsCascadeFromLeftToRight)
{
    categories.addTo (*browser, "Category", juce::Colours::red);
    authors.addTo (*browser, "Author", juce::Colours::white);
    ASSERT_EQ (browser->getNumFilterComponents(), 2);

    auto& first = *browser->getFilterComponent (0);
    auto& second = *browser->getFilterComponent (1);
    EXPECT_EQ (first.getValues(), juce::StringArray ({ "Bass", "Keys", "Pad" }));
    EXPECT_EQ (second.getValues(), juce::StringArray ({ "Ann", "Bob", "Cid" }));

    first.getListBox().selectRow (0, false, true);      // Bass
    EXPECT_EQ (second.getValues(), juce::StringArray ({ "Ann", "Bob" }));
    EXPECT_EQ (namesOf (browser->getPresetList().getItems()), juce::StringArray ({ "Deep", "Wobble" }));

    second.getListBox().selectRow (1, false, true);     // Bob
    EXPECT_EQ (namesOf (browser->getPresetList().getItems()), juce::StringArray ({ "Wobble" }));
    EXPECT_EQ (selections.getLast(), root.getChild (1));

    // Widening the first column keeps the second column's choice where it still exists.
    first.getListBox().flipRowSelection (2);            // Bass and Pad
    EXPECT_EQ (second.getValues(), juce::StringArray ({ "Ann", "Bob", "Cid" }));
    EXPECT_EQ (second.getSelectedValues(), juce::StringArray ({ "Bob" }));

    // The clear button empties the column; matches is then asked with no selection.
    categories.emptySelectionCalls = 0;
    first.clearButton.onClick();
    EXPECT_TRUE (first.getSelectedValues().isEmpty());
    EXPECT_EQ (categories.emptySelectionCalls, 4);
    EXPECT_EQ (second.getValues(), juce::StringArray ({ "Ann", "Bob", "Cid" }));
    EXPECT_EQ (namesOf (browser->getPresetList().getItems()), juce::StringArray ({ "Wobble" }));

    second.clearButton.onClick();
    EXPECT_EQ (browser->getPresetList().getItems().size(), 4);

    // The clear button reads on the column's colour.
    EXPECT_EQ (getContrastingTextColour (juce::Colours::white, 0.8f), juce::Colours::black.withAlpha (0.8f));
    EXPECT_EQ (getContrastingTextColour (juce::Colours::darkblue, 1.0f), juce::Colours::white);
    EXPECT_EQ (getContrastingTextColour (juce::Colours::yellow, 2.0f), juce::Colours::black);
}

TEST_F (PresetBrowserTest, RefreshKeepsTheSelectedPresetOrFallsBackToTheFirst)
{
    auto& list = browser->getPresetList();
    browser->selectPreset (root.getChild (2));
    EXPECT_EQ (list.getSelectedPreset(), root.getChild (2));

    browser->selectPreset (makePreset ("Deep", "Bass", "Ann"));     // equal content, another tree
    EXPECT_EQ (list.getSelectedPreset(), root.getChild (2));

    list.sorter = [] (const juce::ValueTree& a, const juce::ValueTree& b) { return a["name"].toString() < b["name"].toString(); };
    list.refresh();
    EXPECT_EQ (list.getSelectedPreset(), root.getChild (2));
    EXPECT_EQ (list.getListBox().getSelectedRow(), 2);   // Choir, Deep, Glass

    list.filter = [] (const juce::ValueTree& p) { return p["category"] == "Bass"; };
    list.refresh();
    EXPECT_EQ (list.getSelectedPreset(), root.getChild (0));
    EXPECT_EQ (selections.getLast(), root.getChild (0));

    list.filter = [] (const juce::ValueTree&) { return false; };
    list.refresh();
    ASSERT_FALSE (selections.isEmpty());
    EXPECT_FALSE (selections.getLast().isValid());
}

TEST_F (PresetBrowserTest, FollowsChangesOfThePresetTree)
{
    categories.addTo (*browser, "Category", juce::Colours::red);
    browser->getFilterComponent (0)->getListBox().selectRow (0, false, true);    // Bass

    root.appendChild (makePreset ("Sub", "Bass", "Dee"), nullptr);
    root.appendChild (makePreset ("Strings", "Orchestra", "Dee"), nullptr);
    root.getChild (3).setProperty ("category", "Bass", nullptr);

    ASSERT_TRUE (runDispatchLoopUntil ([this] { return browser->getPresets().size() == 6; }));
    EXPECT_EQ (browser->getFilterComponent (0)->getValues(), juce::StringArray ({ "Bass", "Keys", "Orchestra" }));
    EXPECT_EQ (namesOf (browser->getPresetList().getItems()), juce::StringArray ({ "Deep", "Wobble", "Choir", "Sub" }));
}

TEST_F (PresetBrowserTest, LaysOutColumnsAndComponents)
{
    for (auto* column : { &categories, &authors, &categories })
        column->addTo (*browser, "Column", juce::Colours::grey);

    struct Preview  : public PresetBrowser::PreviewComponent
    {
        void setPreset (const juce::ValueTree& p) override   { shown = p; }
        juce::ValueTree shown;
    };

    auto preview = std::make_unique<Preview>();
    auto* previewPtr = preview.get();
    browser->setPreview (std::move (preview));
    browser->setHeader (std::make_unique<juce::Component>());
    browser->setSearchComponent (std::make_unique<PresetBrowser::SearchComponent>());

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (browser->getFilterComponent (i)->getBounds(), juce::Rectangle<int> (i * 220, 0, 220, 600));

    EXPECT_EQ (previewPtr->getBounds(), juce::Rectangle<int> (660, 0, 340, 300));
    EXPECT_EQ (browser->getPresetList().getBounds(), juce::Rectangle<int> (660, 326, 340, 248));

    browser->selectPreset (root.getChild (3));
    EXPECT_EQ (previewPtr->shown, root.getChild (3));

    // Rows get their components from the host.
    browser->createItemComponent = [] (const juce::ValueTree& p, bool, std::unique_ptr<juce::Component> existing)
    {
        if (existing == nullptr)
            existing = std::make_unique<juce::Label>();

        dynamic_cast<juce::Label&> (*existing).setText (p["name"].toString(), juce::dontSendNotification);
        return existing;
    };

    auto& listBox = browser->getPresetList().getListBox();
    listBox.updateContent();
    auto* row = dynamic_cast<juce::Label*> (listBox.getComponentForRowNumber (1));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getText(), "Wobble");
}

TEST_F (PresetBrowserTest, DrawsAndLaysOutThroughTheLookAndFeelMethods)
{
    BrowserLookAndFeel lookAndFeel;
    browser->setLookAndFeel (&lookAndFeel);
    categories.addTo (*browser, "Category", juce::Colours::black);

    EXPECT_GT (lookAndFeel.layouts, 0);
    auto& filter = *browser->getFilterComponent (0);
    EXPECT_EQ (filter.getBounds(), juce::Rectangle<int> (0, 0, 100, 300));
    EXPECT_EQ (filter.clearButton.getBounds(), juce::Rectangle<int> (80, 0, 20, 20));
    EXPECT_EQ (filter.getListBox().getBounds(), juce::Rectangle<int> (0, 20, 100, 280));

    juce::Image image (juce::Image::ARGB, 1000, 600, true);
    juce::Graphics g (image);
    browser->paintEntireComponent (g, false);

    for (auto expected : { "filter background", "header Category 0 0 100 20", "value Bass", "list background", "item Choir" })
        EXPECT_TRUE (lookAndFeel.drawn.contains (expected)) << expected;

    browser->setLookAndFeel (nullptr);
}
