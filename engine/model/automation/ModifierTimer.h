#pragma once

namespace quellmark::engine
{
    //==============================================================================
    /**
        The per-block clock of a clock-driven modifier. The modifier registers it with
        its edit (Edit::registerModifierTimer) while it lives; the edit advances every
        registered clock once per processed block, before the graph runs the block.

        onBlockStart runs on the audio or a render thread: it must not allocate, block,
        or register or unregister clocks.
    */
    class ModifierTimer
    {
    public:
        virtual ~ModifierTimer() = default;

        /** Called at the start of each processed block with the block's edit time in
            seconds and its number of frames. */
        virtual void onBlockStart (double editTimeSeconds, int numFrames) = 0;
    };
}
