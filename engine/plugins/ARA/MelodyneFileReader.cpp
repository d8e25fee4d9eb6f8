#include "engine/plugins/ARA/MelodyneFileReader.h"

#include "engine/plugins/ARA/ARAClipPlayer.h"

namespace quellmark::engine
{
    MelodyneFileReader::MelodyneFileReader() = default;
    MelodyneFileReader::~MelodyneFileReader() = default;

    void MelodyneFileReader::setPlayer (std::unique_ptr<ARAClipPlayer> newPlayer)
    {
        player = std::move (newPlayer);
        sendChangeMessage();
    }
}
