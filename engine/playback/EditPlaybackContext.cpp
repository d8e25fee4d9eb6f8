#include "engine/playback/EditPlaybackContext.h"

#include "engine/utilities/Engine.h"
#include "engine/utilities/PropertyStorage.h"

namespace quellmark::engine
{
    bool EditPlaybackContext::shouldAddAntiDenormalNoise (Engine& engine)
    {
        // Playback and renders must agree for the whole run, so a later change of the
        // setting takes effect only at the next start.
        static const bool shouldAdd = static_cast<bool> (engine.getPropertyStorage().getSetting (SettingID::addAntiDenormalNoiseXXX, false));
        return shouldAdd;
    }
}
