#include "engine/model/automation/MacroParameterList.h"

#include "engine/utilities/identifiers/PluginIdentifiers.h"

namespace quellmark::engine
{
    MacroParameterList::MacroParameterList (Edit& e, const juce::ValueTree& v)
        : AutomatableEditItem (e, v),
          ValueTreeObjectList<MacroParameter, juce::CriticalSection> (v),
          state (v)
    {
        jassert (state.hasType (IDs::MACROPARAMETERS));
        rebuildObjects();
        refreshAutomatableParameters();
    }

    MacroParameterList::~MacroParameterList()
    {
        freeObjects();
        deleteAutomatableParameters();
    }

    juce::ReferenceCountedArray<MacroParameter> MacroParameterList::getMacroParameters() const
    {
        juce::ReferenceCountedArray<MacroParameter> result;
        const juce::ScopedLock sl (arrayLock);

        for (auto* p : objects)
            result.add (p);

        return result;
    }

    bool MacroParameterList::isSuitableType (const juce::ValueTree& v) const
    {
        return v.hasType (IDs::MACROPARAMETER);
    }

    MacroParameter* MacroParameterList::createNewObject (const juce::ValueTree& v)
    {
        auto* p = new MacroParameter (*this, v);
        p->incReferenceCount();
        return p;
    }

    void MacroParameterList::deleteObject (MacroParameter* p)
    {
        p->decReferenceCount();
    }

    void MacroParameterList::newObjectAdded (MacroParameter*)     { refreshAutomatableParameters(); sendChangeMessage(); }
    void MacroParameterList::objectRemoved (MacroParameter*)      { refreshAutomatableParameters(); sendChangeMessage(); }
    void MacroParameterList::objectOrderChanged()                 { refreshAutomatableParameters(); sendChangeMessage(); }

    void MacroParameterList::refreshAutomatableParameters()
    {
        deleteAutomatableParameters();

        for (auto* p : objects)
            addAutomatableParameter (p);
    }

    //==============================================================================
    MacroParameterElement::MacroParameterElement (Edit& e, const juce::ValueTree& ownerState)
    {
        auto owner = ownerState;
        macroParameterList = std::make_unique<MacroParameterList> (e, owner.getOrCreateChildWithName (IDs::MACROPARAMETERS, nullptr));
    }

    MacroParameterElement::~MacroParameterElement() = default;

    juce::ReferenceCountedArray<MacroParameter> MacroParameterElement::getMacroParameters() const
    {
        return macroParameterList->getMacroParameters();
    }
}
