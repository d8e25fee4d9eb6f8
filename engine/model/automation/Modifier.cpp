#include "engine/model/automation/Modifier.h"

namespace quellmark::engine
{
    Modifier::Modifier (Edit& e, const juce::ValueTree& v)
        : AutomatableEditItem (e, v),
          state (v)
    {
    }

    Modifier::~Modifier()
    {
        notifyListenersOfDeletion();
        deleteAutomatableParameters();
    }
}
