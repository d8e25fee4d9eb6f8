#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <functional>

namespace quellmark::engine
{

/** A cached, listened-to copy of one tree property, like juce::CachedValue, in which
    the default, every value read from the tree and every value written first pass
    through a function given by the owner: a clamp, a rounding, a snap...

    Set the constrainer before calling referTo(), setValue() or letting the bound
    property change. The tree's own property is never rewritten to correct a value
    that someone else stored there; only the cached copy is constrained.

    Used on the message thread, like the tree it is bound to.
*/
template <typename Type>
class ConstrainedCachedValue  : private juce::ValueTree::Listener
{
public:
    using Constrainer = std::function<Type (Type)>;

    ConstrainedCachedValue() = default;
    ~ConstrainedCachedValue() override = default;

    /** Replaces the constrainer; when bound, the cached value is passed through the
        new one and written back with the stored undo manager. */
    void setConstrainer (Constrainer newConstrainer)
    {
        constrainer = std::move (newConstrainer);

        if (tree.isValid())
            setValue (constrain (cachedValue), undoManager);
    }

    /** Binds to a property of a tree; the default is constrained and the cached value
        is fetched from the tree. May be called again to rebind. */
    void referTo (juce::ValueTree& treeToUse, const juce::Identifier& propertyToUse,
                  juce::UndoManager* undoManagerToUse, const Type& defaultToUse)
    {
        tree.removeListener (this);
        tree = treeToUse;
        property = propertyToUse;
        undoManager = undoManagerToUse;
        defaultValue = constrain (defaultToUse);
        cachedValue = fetch();
        tree.addListener (this);
    }

    Type get() const noexcept                   { return cachedValue; }
    operator Type() const noexcept              { return cachedValue; }
    Type getDefault() const noexcept            { return defaultValue; }

    /** Constrains the value and writes it to the bound property (through the given
        undo manager, which may be null). Writing the value already held changes
        nothing unless the property is still missing. */
    void setValue (const Type& newValue, juce::UndoManager* undoManagerToUse)
    {
        auto v = constrain (newValue);

        if (v == cachedValue && tree.hasProperty (property))
            return;

        cachedValue = v;

        if (tree.isValid())
            tree.setProperty (property, juce::VariantConverter<Type>::toVar (v), undoManagerToUse);
    }

private:
    juce::ValueTree tree;
    juce::Identifier property;
    juce::UndoManager* undoManager = nullptr;
    Type defaultValue {};
    Type cachedValue {};
    Constrainer constrainer;

    Type constrain (const Type& v) const
    {
        jassert (constrainer != nullptr); // set the constrainer before binding or writing
        return constrainer (v);
    }

    Type fetch() const
    {
        if (tree.isValid())
            if (auto* value = tree.getPropertyPointer (property))
                return constrain (juce::VariantConverter<Type>::fromVar (*value));

        return defaultValue;
    }

    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& changedProperty) override
    {
        if (changedProperty == property && changedTree == tree)
            cachedValue = fetch();
    }

    JUCE_DECLARE_NON_COPYABLE (ConstrainedCachedValue)
};

} // namespace quellmark::engine
