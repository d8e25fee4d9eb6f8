#include "utilities/PresetBrowser.h"
#include "utilities/ContrastingTextColour.h"
#include "utilities/PredefinedGraphics.h"

namespace quellmark_utilities
{

namespace
{
    constexpr int clearGlyph = 0xf057;
    constexpr int headerHeight = 26;
    constexpr int searchHeight = 26;

    PresetBrowser::PresetArray childrenOf (const juce::ValueTree& root)
    {
        PresetBrowser::PresetArray result;

        for (const auto& child : root)
            result.add (child);

        return result;
    }
}

PresetBrowser::LookAndFeelMethods* PresetBrowser::findLookAndFeelMethods (juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&c->getLookAndFeel()))
            return methods;

    return nullptr;
}

//==============================================================================
PresetBrowser::PresetList::PresetList (PresetBrowser& o)
    : owner (o)
{
    listBox.setModel (this);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::white.withAlpha (0.0f));
    listBox.setColour (juce::ListBox::outlineColourId, juce::Colours::white.withAlpha (0.0f));
    addAndMakeVisible (listBox);
}

PresetBrowser::PresetList::~PresetList()
{
    listBox.setModel (nullptr);
}

juce::ValueTree PresetBrowser::PresetList::getSelectedPreset() const
{
    const auto row = listBox.getSelectedRow();
    return juce::isPositiveAndBelow (row, items.size()) ? items.getReference (row) : juce::ValueTree();
}

void PresetBrowser::PresetList::refresh()
{
    const auto remembered = getSelectedPreset();

    items.clearQuick();

    if (source != nullptr)
        for (const auto& preset : *source)
            if (filter == nullptr || filter (preset))
                items.add (preset);

    if (sorter != nullptr)
        std::stable_sort (items.begin(), items.end(),
                          [this] (const juce::ValueTree& a, const juce::ValueTree& b) { return sorter (a, b); });

    listBox.updateContent();
    listBox.repaint();

    const auto rememberedRow = remembered.isValid() ? items.indexOf (remembered) : -1;
    listBox.selectRow (juce::jmax (0, rememberedRow), false, true);

    // The list box only reports a change of selected rows; when the row stayed but now
    // holds another preset, the host must hear of it too.
    if (getSelectedPreset() != lastReportedPreset)
        reportSelection();
}

void PresetBrowser::PresetList::reportSelection()
{
    const auto preset = getSelectedPreset();
    lastReportedPreset = preset;

    if (owner.onPresetSelected != nullptr)
        owner.onPresetSelected (preset);

    if (owner.preview != nullptr)
        owner.preview->setPreset (preset);
}

int PresetBrowser::PresetList::getNumRows()
{
    return items.size();
}

void PresetBrowser::PresetList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    if (auto* methods = findLookAndFeelMethods (*this))
        methods->drawPresetListItem (g, *this, items.getReference (row), { 0, 0, width, height }, isSelected);
}

juce::Component* PresetBrowser::PresetList::refreshComponentForRow (int row, bool isSelected, juce::Component* existing)
{
    std::unique_ptr<juce::Component> existingComponent (existing);

    if (owner.createItemComponent == nullptr || ! juce::isPositiveAndBelow (row, items.size()))
        return nullptr;

    return owner.createItemComponent (items.getReference (row), isSelected, std::move (existingComponent)).release();
}

void PresetBrowser::PresetList::selectedRowsChanged (int)
{
    reportSelection();
}

void PresetBrowser::PresetList::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    returnKeyPressed (row);
}

void PresetBrowser::PresetList::returnKeyPressed (int row)
{
    if (juce::isPositiveAndBelow (row, items.size()) && owner.onPresetChosen != nullptr)
        owner.onPresetChosen (items.getReference (row));
}

void PresetBrowser::PresetList::paint (juce::Graphics& g)
{
    if (auto* methods = findLookAndFeelMethods (*this))
        methods->drawPresetListBackground (g, *this, getLocalBounds());
}

void PresetBrowser::PresetList::resized()
{
    listBox.setBounds (getLocalBounds());
}

//==============================================================================
PresetBrowser::FilterComponent::FilterComponent (PresetBrowser& o, FilterColumn& c)
    : clearButton (PredefinedGraphics::getGlyphPath (clearGlyph)),
      owner (o),
      column (c)
{
    const auto normal = getContrastingTextColour (column.colour, 0.8f);
    clearButton.setColours (normal,
                            normal.withAlpha (normal.getFloatAlpha() * 0.8f),
                            normal.withAlpha (normal.getFloatAlpha() * 0.5f));
    clearButton.onClick = [this] { listBox.deselectAllRows(); };
    addAndMakeVisible (clearButton);

    listBox.setModel (this);
    listBox.setMultipleSelectionEnabled (true);
    listBox.setClickingTogglesRowSelection (true);
    addAndMakeVisible (listBox);
}

PresetBrowser::FilterComponent::~FilterComponent()
{
    listBox.setModel (nullptr);
}

juce::StringArray PresetBrowser::FilterComponent::getSelectedValues() const
{
    juce::StringArray selected;

    for (int i = 0; i < values.size(); ++i)
        if (listBox.isRowSelected (i))
            selected.add (values[i]);

    return selected;
}

void PresetBrowser::FilterComponent::refresh()
{
    const juce::ScopedValueSetter<bool> refreshing (isRefreshing, true);
    const auto remembered = getSelectedValues();

    values = (inputPresets != nullptr && column.getValues != nullptr) ? column.getValues (*inputPresets)
                                                                      : juce::StringArray();
    listBox.updateContent();

    juce::SparseSet<int> rows;

    for (const auto& value : remembered)
        if (const auto row = values.indexOf (value); row >= 0)
            rows.addRange ({ row, row + 1 });

    listBox.setSelectedRows (rows, juce::dontSendNotification);

    const auto selected = getSelectedValues();
    filteredPresets.clearQuick();

    if (inputPresets != nullptr)
        for (const auto& preset : *inputPresets)
            if (column.matches == nullptr || column.matches (selected, preset))
                filteredPresets.add (preset);

    listBox.repaint();
}

int PresetBrowser::FilterComponent::getNumRows()
{
    return values.size();
}

void PresetBrowser::FilterComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    if (! juce::isPositiveAndBelow (row, values.size()))
        return;

    if (auto* methods = findLookAndFeelMethods (*this))
        methods->drawFilterItem (g, *this, values[row], { 0, 0, width, height }, isSelected);
}

void PresetBrowser::FilterComponent::selectedRowsChanged (int)
{
    if (isRefreshing)
        return;

    owner.filterSelectionChanged (*this);
    sendChangeMessage();
}

juce::Rectangle<int> PresetBrowser::FilterComponent::getHeaderArea() const
{
    auto* methods = findLookAndFeelMethods (const_cast<FilterComponent&> (*this));

    if (methods == nullptr)
        return {};

    return getLocalBounds().withHeight (juce::jmin (getHeight(), methods->getFilterHeaderHeight()));
}

void PresetBrowser::FilterComponent::paint (juce::Graphics& g)
{
    if (auto* methods = findLookAndFeelMethods (*this))
    {
        methods->drawFilterBackground (g, *this, column.colour, getLocalBounds());
        methods->drawFilterHeader (g, *this, column.name, column.colour, getHeaderArea());
    }
}

void PresetBrowser::FilterComponent::resized()
{
    if (findLookAndFeelMethods (*this) == nullptr)
    {
        listBox.setBounds (getLocalBounds());
        return;
    }

    auto area = getLocalBounds();
    auto headerArea = area.removeFromTop (getHeaderArea().getHeight());
    const auto buttonWidth = juce::jmin (headerArea.getHeight(), getWidth());
    clearButton.setBounds (headerArea.removeFromRight (buttonWidth));
    listBox.setBounds (area);
}

//==============================================================================
PresetBrowser::PresetBrowser (juce::ValueTree root)
    : presetsRoot (std::move (root)),
      presets (childrenOf (presetsRoot)),
      presetList (std::make_unique<PresetList> (*this))
{
    JUCE_ASSERT_MESSAGE_THREAD
    addAndMakeVisible (*presetList);
    rebuildFilterComponents();
    presetsRoot.addListener (this);
}

PresetBrowser::~PresetBrowser()
{
    JUCE_ASSERT_MESSAGE_THREAD
    presetsRoot.removeListener (this);
    cancelPendingUpdate();
}

void PresetBrowser::addFilterColumn (const juce::String& name, juce::Colour colour,
                                     std::function<juce::StringArray (const PresetArray&)> getValues,
                                     std::function<bool (const juce::StringArray&, const juce::ValueTree&)> matches)
{
    JUCE_ASSERT_MESSAGE_THREAD
    columns.add (new FilterColumn { name, colour, std::move (getValues), std::move (matches) });
    rebuildFilterComponents();
}

void PresetBrowser::rebuildFilterComponents()
{
    filterComponents.clear();
    const PresetArray* input = &presets;

    for (auto* column : columns)
    {
        auto* component = filterComponents.add (std::make_unique<FilterComponent> (*this, *column));
        addAndMakeVisible (component);
        component->inputPresets = input;
        component->refresh();
        input = &component->getFilteredPresets();
    }

    presetList->source = input;
    presetList->refresh();
    resized();
}

void PresetBrowser::refreshAll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (auto* component : filterComponents)
        component->refresh();

    presetList->refresh();
}

void PresetBrowser::filterSelectionChanged (FilterComponent& changed)
{
    for (int i = filterComponents.indexOf (&changed); i >= 0 && i < filterComponents.size(); ++i)
        filterComponents.getUnchecked (i)->refresh();

    presetList->refresh();
}

void PresetBrowser::selectPreset (const juce::ValueTree& preset)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto row = presetList->getItems().indexOf (preset);

    if (row >= 0)
        presetList->getListBox().selectRow (row, false, true);
}

void PresetBrowser::setHeader (std::unique_ptr<juce::Component> newHeader)
{
    JUCE_ASSERT_MESSAGE_THREAD
    header = std::move (newHeader);

    if (header != nullptr)
        addAndMakeVisible (*header);

    resized();
}

void PresetBrowser::setSearchComponent (std::unique_ptr<SearchComponent> newSearch)
{
    JUCE_ASSERT_MESSAGE_THREAD
    searchComponent = std::move (newSearch);

    if (searchComponent != nullptr)
        addAndMakeVisible (*searchComponent);

    resized();
}

void PresetBrowser::setPreview (std::unique_ptr<PreviewComponent> newPreview)
{
    JUCE_ASSERT_MESSAGE_THREAD
    preview = std::move (newPreview);

    if (preview != nullptr)
        addAndMakeVisible (*preview);

    resized();
}

void PresetBrowser::handleAsyncUpdate()
{
    presets = childrenOf (presetsRoot);
    refreshAll();
}

void PresetBrowser::resized()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* methods = findLookAndFeelMethods (*this))
    {
        juce::Array<FilterComponent*> filters (filterComponents.begin(), filterComponents.size());
        methods->layoutPresetBrowser (*this, filters, header.get(), presetList.get(),
                                      searchComponent.get(), preview.get());
        return;
    }

    layoutWithoutLookAndFeel();
}

void PresetBrowser::layoutWithoutLookAndFeel()
{
    const auto width = getWidth(), height = getHeight();
    const auto columnWidth = juce::roundToInt (0.66 * width) / juce::jmax (1, filterComponents.size());
    int x = 0;

    for (auto* component : filterComponents)
    {
        component->setBounds (x, 0, juce::jmin (columnWidth, juce::jmax (0, width - x)), height);
        x += component->getWidth();
    }

    auto area = juce::Rectangle<int> (x, 0, juce::jmax (0, width - x), height);

    if (preview != nullptr)
        preview->setBounds (area.removeFromTop (height / 2));

    if (header != nullptr)
        header->setBounds (area.removeFromTop (headerHeight));

    if (searchComponent != nullptr)
        searchComponent->setBounds (area.removeFromBottom (searchHeight));

    presetList->setBounds (area);
}

} // namespace quellmark_utilities
