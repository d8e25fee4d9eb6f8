#include "engine/audio_files/AudioFileFormatManager.h"

namespace quellmark::engine
{
    AudioFileFormatManager::AudioFileFormatManager()
    {
        formatManager.registerBasicFormats();
    }
}
