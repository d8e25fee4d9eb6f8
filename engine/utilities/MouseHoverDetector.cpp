#include "engine/utilities/MouseHoverDetector.h"

namespace quellmark::engine
{
    class MouseHoverDetector::Internal  : public juce::MouseListener,
                                          public juce::Timer
    {
    public:
        explicit Internal (MouseHoverDetector& o) : owner (o) {}

        void timerCallback() override           { owner.hoverTimerCallback(); }
        void mouseEnter (const juce::MouseEvent& e) override    { moved (e.getEventRelativeTo (owner.hoverSource)); }
        void mouseMove (const juce::MouseEvent& e) override     { moved (e.getEventRelativeTo (owner.hoverSource)); }
        void mouseExit (const juce::MouseEvent&) override
        {
            stopTimer();
            owner.checkJustHoveredCallback();
        }

    private:
        MouseHoverDetector& owner;
        juce::Point<int> lastPosition { -1, -1 };

        void moved (const juce::MouseEvent& e)
        {
            if (e.getPosition() == lastPosition)
                return;

            lastPosition = e.getPosition();
            startTimer (owner.hoverTimeMillisecs);
            owner.checkJustHoveredCallback();
        }
    };

    MouseHoverDetector::MouseHoverDetector (int hoverTimeMilliseconds)
        : internal (std::make_unique<Internal> (*this)),
          hoverTimeMillisecs (hoverTimeMilliseconds)
    {
    }

    MouseHoverDetector::~MouseHoverDetector()
    {
        setHoverComponent (nullptr, false);
    }

    void MouseHoverDetector::setHoverTimeMillisecs (int newTimeMilliseconds)
    {
        hoverTimeMillisecs = newTimeMilliseconds;
    }

    void MouseHoverDetector::setHoverComponent (juce::Component* newHoverSource, bool wantsEventsForAllNestedChildComponents)
    {
        if (hoverSource != nullptr)
            hoverSource->removeMouseListener (internal.get());

        internal->stopTimer();
        hasJustHovered = false;
        hoverSource = newHoverSource;
        includeChildren = wantsEventsForAllNestedChildComponents;

        if (newHoverSource != nullptr)
            newHoverSource->addMouseListener (internal.get(), wantsEventsForAllNestedChildComponents);
    }

    void MouseHoverDetector::hoverTimerCallback()
    {
        internal->stopTimer();

        if (hoverSource == nullptr)
            return;

        const auto pos = hoverSource->getMouseXYRelative();

        if (hoverSource->reallyContains (pos, includeChildren))
        {
            hasJustHovered = true;
            mouseHovered (pos.x, pos.y);
        }
    }

    void MouseHoverDetector::checkJustHoveredCallback()
    {
        if (hasJustHovered)
        {
            hasJustHovered = false;
            mouseMovedAfterHover();
        }
    }
}
