#include "engine/model/clips/CompGeneratorJob.h"

#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioFileWriter.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/clips/WaveCompManager.h"
#include "engine/model/edit/Edit.h"
#include "engine/project/ProjectManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"

namespace quellmark::engine
{
    CompGeneratorJob::CompGeneratorJob (WaveAudioClip& clip, const AudioFile& output)
        : GeneratorJob (output), engine (clip.edit.engine),
          snapshot (clip.getCompManager().createRenderSnapshot())
    {
        setJobName (TRANS ("Creating Comp") + ": " + clip.getName());
    }

    CompGeneratorJob::~CompGeneratorJob() = default;

    juce::File CompGeneratorJob::createTempFileFor (const juce::File& output)
    {
        const auto name = output.getFileName();
        const auto extension = name.containsChar ('.') ? name.fromLastOccurrenceOf (".", true, false) : juce::String();
        const auto random = juce::Random::getSystemRandom().nextInt64();

        return output.getParentDirectory().getChildFile ("temp_comp_" + juce::String::toHexString (random) + extension);
    }

    bool CompGeneratorJob::render()
    {
        CRASH_TRACER

        const auto tempFile = createTempFileFor (proxy.getFile());
        bool ok = render (AudioFile (engine, tempFile));

        if (ok)
        {
            proxy.deleteFile();
            ok = tempFile.moveFileTo (proxy.getFile());
        }

        if (tempFile.existsAsFile())
            tempFile.deleteFile();

        engine.getAudioFileManager().releaseFile (proxy);
        return ok;
    }

    bool CompGeneratorJob::render (const AudioFile& f)
    {
        CRASH_TRACER

        // The new file takes the format of the first take whose file is there.
        juce::File sourceFile;

        for (auto id : snapshot->takeItemIds)
        {
            if (auto item = engine.getProjectManager().getProjectItem (id))
            {
                if (item->getSourceFile().existsAsFile())
                {
                    sourceFile = item->getSourceFile();
                    break;
                }
            }
        }

        if (sourceFile == juce::File())
            return false;

        const auto info = AudioFile (engine, sourceFile).getInfo();

        if (info.sampleRate <= 0.0 || info.numChannels <= 0)
            return false;

        auto metadata = info.metadata;

        if (metadata.getValue ("MetaDataSource", "None") == "AIFF")
            metadata.clear();

        bool ok = false;

        {
            AudioFileWriter writer (f, engine.getAudioFileFormatManager().getWavFormat(), info.numChannels,
                                    info.sampleRate, juce::jmax (16, info.bitsPerSample), metadata, 0);

            if (writer.isOpen())
                ok = WaveCompManager::renderTake (*snapshot, writer, this, progress);

            writer.closeForWriting();
        }

        auto& manager = engine.getAudioFileManager();
        manager.releaseFile (f);
        manager.checkFileForChanges (f);
        return ok;
    }
}
