#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{

class PropertyStorage;

/** The file that names a risky operation in progress: "deadMansPedal" in the
    store's settings folder. */
juce::File getDeadMansPedalFile (PropertyStorage&);

/**
    Keeps a message in the dead man's pedal file for as long as it lives.

    Make one just before an operation that might take the process down (opening a
    device driver, starting another program's engine) and let it go out of scope when
    the operation returns. If the process dies in between, the file survives and the
    next start tells the user what was being done (see takeDeadMansPedalMessage).
*/
class DeadMansPedalGuard
{
public:
    /** Writes the message into the file, replacing any content, as UTF-8 without a
        byte-order mark. */
    DeadMansPedalGuard (PropertyStorage&, const juce::String& message);

    /** Deletes the file. */
    ~DeadMansPedalGuard();

private:
    const juce::File file;

    JUCE_DECLARE_NON_COPYABLE (DeadMansPedalGuard)
};

/** Called once at start-up: returns the message a crashed run left in the file (empty
    when there is none). A non-empty message is also logged and the file deleted. */
juce::String takeDeadMansPedalMessage (PropertyStorage&);

} // namespace quellmark::engine
