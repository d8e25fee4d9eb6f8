#include "engine/playback/devices/MidiTimecodeGenerator.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TimecodeDisplayFormat.h"

namespace quellmark::engine
{
    void MidiTimecodeGenerator::setFrameRate (const Edit* edit)
    {
        rateCode = 0;
        offset = 0.0;
        quarterFrameLength = 0.1;
        fps = 24;

        if (edit == nullptr)
            return;

        switch (edit->getTimecodeFormat().type)
        {
            case TimecodeType::fps25:   fps = 25; rateCode = 1; break;
            case TimecodeType::fps30:   fps = 30; rateCode = 3; break;
            case TimecodeType::seconds:
            case TimecodeType::barsBeats:
            case TimecodeType::fps24:
            default:                    break;
        }

        offset = edit->getMidiTimecodeOffset().inUnits();
        quarterFrameLength = 1.0 / (fps * 4);
    }
}
