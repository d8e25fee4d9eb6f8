#include "engine/model/automation/ModifierList.h"
#include "engine/model/edit/Edit.h"
#include "engine/selection/SelectionManager.h"

#include "engine/utilities/identifiers/PluginIdentifiers.h"

namespace quellmark::engine
{
    ModifierList::ModifierList (Edit& e, const juce::ValueTree& v)
        : ValueTreeObjectList<Modifier> (v),
          edit (e),
          state (v)
    {
        jassert (state.hasType (IDs::MODIFIERS));

        auto* mm = juce::MessageManager::getInstance();

        if (mm->isThisTheMessageThread())
        {
            rebuildObjects();
        }
        else
        {
            mm->callFunctionOnMessageThread ([] (void* list) -> void*
                                             {
                                                 static_cast<ModifierList*> (list)->rebuildObjects();
                                                 return nullptr;
                                             }, this);
        }
    }

    ModifierList::~ModifierList()
    {
        freeObjects();
    }

    Modifier::Array ModifierList::getModifiers() const
    {
        Modifier::Array result;

        for (auto* m : objects)
            result.add (m);

        return result;
    }

    Modifier* ModifierList::insertModifier (juce::ValueTree v, int index, SelectionManager* sm)
    {
        auto* um = &edit.getUndoManager();

        if (auto oldParent = v.getParent(); oldParent.isValid())
            oldParent.removeChild (v, um);

        state.addChild (v, index, um);

        for (auto* m : objects)
        {
            if (m->state == v)
            {
                if (sm != nullptr)
                    sm->select (m);

                return m;
            }
        }

        return nullptr;
    }

    bool ModifierList::isSuitableType (const juce::ValueTree&) const
    {
        // LATER(LFOModifier): each modifier kind accepts the state type it is stored as.
        return false;
    }

    Modifier* ModifierList::createNewObject (const juce::ValueTree&)
    {
        jassertfalse;   // only reached for a type accepted above
        return nullptr;
    }

    void ModifierList::deleteObject (Modifier* m)
    {
        m->decReferenceCount();
    }

    void ModifierList::newObjectAdded (Modifier*)     { sendChangeMessage(); }
    void ModifierList::objectRemoved (Modifier*)      { sendChangeMessage(); }
    void ModifierList::objectOrderChanged()           { sendChangeMessage(); }
}
