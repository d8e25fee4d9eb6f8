#include "engine/model/edit/WaitCursorScope.h"

namespace quellmark::engine
{
    WaitCursorScope::WaitCursorScope()
    {
        if (juce::JUCEApplicationBase::getInstance() != nullptr)
            juce::MouseCursor::showWaitCursor();
    }

    WaitCursorScope::~WaitCursorScope()
    {
        if (juce::JUCEApplicationBase::getInstance() != nullptr)
            juce::MouseCursor::hideWaitCursor();
    }
}
