#include "engine/playback/devices/WaveInputRecordingThread.h"

namespace quellmark::engine
{
    WaveInputRecordingThread::WaveInputRecordingThread (Engine& e)
        : engine (e)
    {
    }

    WaveInputRecordingThread::~WaveInputRecordingThread() = default;
}
