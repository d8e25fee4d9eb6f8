#pragma once

#include "engine/plugins/Plugin.h"
#include "engine/selection/Clipboard.h"

#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    class SelectionManager;

    //==============================================================================
    /** Copied plugins. A paste puts each one where the selection points (before a
        selected plugin, onto a selected audio clip) or else at the top of the plugin
        list of the track the insert point chooses. */
    class Clipboard::Plugins  : public Clipboard::ContentType
    {
    public:
        /** Has each plugin write its pending state first, then keeps a deep copy of it. */
        explicit Plugins (const Plugin::Array&);

        using ContentType::pasteIntoEdit;

        /** True when at least one plugin was placed. */
        bool pasteIntoEdit (const PasteOptions&) const override;

        /** The PLUGIN states, in the order of the copied selection. */
        juce::Array<juce::ValueTree> plugins;
    };

    /** Gives the plugin the place the selection points at: in front of the first
        selected plugin, or at the end of the first selected clip's plugins when that
        clip takes plugins. False when the selection gives no place. */
    bool pastePluginIntoSelection (Edit&, const Plugin::Ptr&, SelectionManager*);

    //==============================================================================
    /** Copied modifiers, pasted after a selected modifier or at the end of the target
        track's modifier list. */
    class Clipboard::Modifiers  : public Clipboard::ContentType
    {
    public:
        /** Keeps deep copies of the modifier states. */
        explicit Modifiers (const juce::Array<juce::ValueTree>& modifierStates);

        using ContentType::pasteIntoEdit;
        bool pasteIntoEdit (const PasteOptions&) const override;

        juce::Array<juce::ValueTree> modifiers;
    };

    //==============================================================================
    /** The state of the take a clip currently plays, kept for a clip's takes menu to
        paste into another clip; a paste into an edit as such does nothing. */
    class Clipboard::Takes  : public Clipboard::ContentType
    {
    public:
        /** Keeps a deep copy; an invalid tree when there was no current take. */
        explicit Takes (const juce::ValueTree& takeState);

        using ContentType::pasteIntoEdit;
        bool pasteIntoEdit (const PasteOptions&) const override     { return false; }

        const juce::ValueTree takeState;
    };
}
