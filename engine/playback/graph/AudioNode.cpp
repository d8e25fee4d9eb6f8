#include "engine/playback/graph/AudioNode.h"
