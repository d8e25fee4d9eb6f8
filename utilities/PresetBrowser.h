#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "utilities/EmptyShapeButton.h"

#include <functional>
#include <memory>

namespace quellmark_utilities
{

/**
    Lets the user narrow a set of presets down through a row of filter columns and
    pick one from a list.

    The presets are the children of one tree, which the browser watches. The host
    describes each column (a name, a colour, the values it offers for a set of presets
    and whether a preset passes a selection of values), and supplies the list's search
    filter and order, its row components and callbacks, optional header, search and
    preview components, and the drawing through LookAndFeelMethods. Columns cascade
    from left to right: each offers only the values of the presets that the columns
    to its left let through, and the list shows what the last column lets through.

    Message thread only; changes of the tree made elsewhere arrive asynchronously.
*/
class PresetBrowser  : public juce::Component,
                       private juce::ValueTree::Listener,
                       private juce::AsyncUpdater
{
public:
    using PresetArray = juce::Array<juce::ValueTree>;

    struct FilterColumn
    {
        juce::String name;
        juce::Colour colour;

        /** The values the column lists for these presets. */
        std::function<juce::StringArray (const PresetArray&)> getValues;

        /** Whether the preset passes the column with the selected values (also asked
            with no value selected). */
        std::function<bool (const juce::StringArray& selectedValues, const juce::ValueTree& preset)> matches;
    };

    /** Shows the selected preset. */
    class PreviewComponent  : public juce::Component
    {
    public:
        virtual void setPreset (const juce::ValueTree& preset) = 0;
    };

    /** The base of the host's search field; the browser only places it. */
    class SearchComponent  : public juce::Component
    {
    };

    class FilterComponent;
    class PresetList;

    /** Implemented by the host's look-and-feel. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        virtual int getFilterHeaderHeight() = 0;

        /** Places every child; any of the last four may be null. */
        virtual void layoutPresetBrowser (PresetBrowser&, juce::Array<FilterComponent*>& filters,
                                          juce::Component* header, PresetList* list,
                                          SearchComponent* search, PreviewComponent* preview) = 0;

        /** For the host's own search component; the browser never calls it. */
        virtual void layoutSearchComponent (SearchComponent&)                                        {}

        virtual void drawPresetListBackground (juce::Graphics&, PresetList&, juce::Rectangle<int> area) = 0;
        virtual void drawPresetListItem (juce::Graphics&, PresetList&, const juce::ValueTree& preset,
                                         juce::Rectangle<int> area, bool isSelected) = 0;
        virtual void drawFilterBackground (juce::Graphics&, FilterComponent&, juce::Colour, juce::Rectangle<int> area) = 0;
        virtual void drawFilterHeader (juce::Graphics&, FilterComponent&, const juce::String& name,
                                       juce::Colour, juce::Rectangle<int> area) = 0;
        virtual void drawFilterItem (juce::Graphics&, FilterComponent&, const juce::String& value,
                                     juce::Rectangle<int> area, bool isSelected) = 0;

        /** For the host's own search and preview components; the browser never calls them. */
        virtual void drawSearchComponentBackground (juce::Graphics&, SearchComponent&)            {}
        virtual void drawPreviewBackground (juce::Graphics&, PreviewComponent&)                   {}
    };

    //==============================================================================
    /** The list of the presets that pass every column and the host's filter. */
    class PresetList  : public juce::Component,
                        public juce::ListBoxModel
    {
    public:
        explicit PresetList (PresetBrowser&);
        ~PresetList() override;

        /** Rebuilds the rows from the source and keeps the selected preset selected
            (else selects the first row). */
        void refresh();

        const PresetArray& getItems() const noexcept        { return items; }
        juce::ListBox& getListBox() noexcept                { return listBox; }

        /** The preset of the selected row, or an invalid tree. */
        juce::ValueTree getSelectedPreset() const;

        PresetBrowser& owner;
        const PresetArray* source = nullptr;

        /** When set, only presets for which it returns true are listed. */
        std::function<bool (const juce::ValueTree&)> filter;

        /** When set, the rows are sorted with it (true when a comes before b). */
        std::function<bool (const juce::ValueTree& a, const juce::ValueTree& b)> sorter;

        //==============================================================================
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool isSelected) override;
        juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;
        void selectedRowsChanged (int lastRowSelected) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void returnKeyPressed (int row) override;
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        PresetArray items;
        juce::ListBox listBox;
        juce::ValueTree lastReportedPreset;

        void reportSelection();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetList)
    };

    //==============================================================================
    /** One filter column: a header with a clear button over a list of values, of
        which several may be selected (a click toggles a row). */
    class FilterComponent  : public juce::Component,
                             public juce::ChangeBroadcaster,
                             public juce::ListBoxModel
    {
    public:
        FilterComponent (PresetBrowser&, FilterColumn&);
        ~FilterComponent() override;

        /** Reads the values again from the input presets, keeps the selected values that
            are still offered, and filters the input presets with the selection. */
        void refresh();

        juce::StringArray getSelectedValues() const;
        const juce::StringArray& getValues() const noexcept     { return values; }
        const PresetArray& getFilteredPresets() const noexcept  { return filteredPresets; }
        juce::ListBox& getListBox() noexcept                    { return listBox; }
        const FilterColumn& getColumn() const noexcept          { return column; }

        EmptyShapeButton clearButton;
        PresetBrowser& owner;
        const PresetArray* inputPresets = nullptr;

        //==============================================================================
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool isSelected) override;
        void selectedRowsChanged (int lastRowSelected) override;
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        FilterColumn& column;
        PresetArray filteredPresets;
        juce::StringArray values;
        juce::ListBox listBox;
        bool isRefreshing = false;

        juce::Rectangle<int> getHeaderArea() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterComponent)
    };

    //==============================================================================
    explicit PresetBrowser (juce::ValueTree presetsRoot);
    ~PresetBrowser() override;

    /** Appends a column and rebuilds all columns. */
    void addFilterColumn (const juce::String& name, juce::Colour colour,
                          std::function<juce::StringArray (const PresetArray&)> getValues,
                          std::function<bool (const juce::StringArray&, const juce::ValueTree&)> matches);

    /** Refreshes every column from left to right, then the list. */
    void refreshAll();

    /** Selects the list row holding this very tree; does nothing when it is not listed. */
    void selectPreset (const juce::ValueTree& preset);

    /** The optional components; the browser owns and places them. */
    void setHeader (std::unique_ptr<juce::Component>);
    void setSearchComponent (std::unique_ptr<SearchComponent>);
    void setPreview (std::unique_ptr<PreviewComponent>);

    PresetList& getPresetList() noexcept                            { return *presetList; }
    const PresetArray& getPresets() const noexcept                  { return presets; }
    int getNumFilterComponents() const noexcept                     { return filterComponents.size(); }
    FilterComponent* getFilterComponent (int index) const noexcept  { return filterComponents[index]; }

    /** The look-and-feel methods of the component's nearest look-and-feel that has them. */
    static LookAndFeelMethods* findLookAndFeelMethods (juce::Component&);

    void resized() override;

    //==============================================================================
    std::function<void (const juce::ValueTree&)> onPresetSelected;
    std::function<void (const juce::ValueTree&)> onPresetChosen;

    /** Makes the component of a list row; the existing one is handed over. */
    std::function<std::unique_ptr<juce::Component> (const juce::ValueTree& preset, bool isSelected,
                                                    std::unique_ptr<juce::Component> existing)> createItemComponent;

private:
    juce::ValueTree presetsRoot;
    PresetArray presets;
    juce::OwnedArray<FilterColumn> columns;
    juce::OwnedArray<FilterComponent> filterComponents;
    std::unique_ptr<juce::Component> header;
    std::unique_ptr<PresetList> presetList;
    std::unique_ptr<SearchComponent> searchComponent;
    std::unique_ptr<PreviewComponent> preview;

    void rebuildFilterComponents();
    void filterSelectionChanged (FilterComponent&);
    void layoutWithoutLookAndFeel();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override     { triggerAsyncUpdate(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override                 { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override          { triggerAsyncUpdate(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override                  { triggerAsyncUpdate(); }
    void valueTreeParentChanged (juce::ValueTree&) override                                { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};

} // namespace quellmark_utilities
