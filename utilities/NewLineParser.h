#pragma once

#include <juce_core/juce_core.h>

namespace quellmark_utilities
{
    /**
        Cuts text that arrives in pieces (a child process's output, read chunk by
        chunk) into whole lines. LF, CR and CR LF each end a line, so a progress bar
        that redraws itself after a lone CR gives one line per redraw.
    */
    struct NewLineParser
    {
        /** Adds the text and calls the callback with every line it completes, without
            the break characters; empty lines are passed on too. */
        template <typename Callback>
        void parse (const juce::String& text, Callback&& callback)
        {
            pending += text;

            auto start = pending.getCharPointer();
            auto lineStart = start;

            for (auto p = start; ! p.isEmpty();)
            {
                const auto lineEnd = p;
                const auto c = p.getAndAdvance();

                if (c != '\n' && c != '\r')
                    continue;

                if (c == '\r' && *p == '\n')
                    ++p;

                callback (juce::String (lineStart, lineEnd));
                lineStart = p;
            }

            pending = juce::String (lineStart);
        }

        /** The text after the last line break: the unfinished last line. The owner
            takes it (and clears it) when its input ends. */
        juce::String pending;
    };
}
