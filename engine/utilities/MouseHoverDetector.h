#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quellmark::engine
{
    /**
        Reports that the mouse has rested over a watched component for a while, and
        that it moved again afterwards.

        Each mouse move that changes the position restarts a one-shot timer; when it
        fires with the mouse inside the component, mouseHovered is called. The next
        move (or leaving the component) then calls mouseMovedAfterHover.
    */
    class MouseHoverDetector
    {
    public:
        explicit MouseHoverDetector (int hoverTimeMilliseconds = 400);
        virtual ~MouseHoverDetector();

        void setHoverTimeMillisecs (int newTimeMilliseconds);

        /** Starts watching the component (null stops watching). With
            wantsEventsForAllNestedChildComponents, moves over its children count too. */
        void setHoverComponent (juce::Component*, bool wantsEventsForAllNestedChildComponents);

    protected:
        /** The mouse has rested at this position (relative to the watched component). */
        virtual void mouseHovered (int mouseX, int mouseY) = 0;

        /** The mouse moved after a hover had been reported. */
        virtual void mouseMovedAfterHover() = 0;

    private:
        class Internal;
        friend class Internal;

        std::unique_ptr<Internal> internal;
        juce::Component::SafePointer<juce::Component> hoverSource;
        int hoverTimeMillisecs;
        bool hasJustHovered = false;
        bool includeChildren = false;

        void hoverTimerCallback();
        void checkJustHoveredCallback();

        JUCE_DECLARE_NON_COPYABLE (MouseHoverDetector)
    };
}
