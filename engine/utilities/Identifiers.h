#pragma once

// Every subsystem's tree type and property names. Code includes only the headers
// of the names it uses (engine/utilities/identifiers/), so that adding a name
// recompiles only its subsystem; this header is for tools that want them all.
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/AutomationIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/ProjectIdentifiers.h"
#include "engine/utilities/identifiers/RenderIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/identifiers/TransportIdentifiers.h"
