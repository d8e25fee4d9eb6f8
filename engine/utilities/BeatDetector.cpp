#include "engine/utilities/BeatDetector.h"

namespace quellmark::engine
{
    juce::Array<juce::int64> BeatDetector::findBeats (juce::AudioFormatReader& reader, juce::Range<juce::int64> region,
                                                      float sensitivity)
    {
        juce::Array<juce::int64> beats;

        if (reader.sampleRate <= 0.0 || reader.numChannels == 0)
            return beats;

        const auto regionStart = region.getStart();
        const auto regionEnd = region.getEnd();

        // About 43 blocks a second, whatever the sample rate.
        const int blockLength = juce::roundToInt (reader.sampleRate / 43.06640625);
        const double threshold = 0.8 + 3.2 * (double) sensitivity;

        if (blockLength <= 0 || (double) (regionEnd - regionStart) <= reader.sampleRate)
            return beats;

        constexpr int historySize = 43;
        double history[historySize] = {};
        const int numChannels = (int) reader.numChannels;
        juce::HeapBlock<int> blockData ((size_t) numChannels * (size_t) blockLength);
        juce::Array<int*> channelPointers;

        for (int ch = 0; ch < numChannels; ++ch)
            channelPointers.add (blockData.get() + ch * blockLength);

        int previousBlock = -2;

        auto noteBeat = [&] (int block)
        {
            if (block != previousBlock + 1)
                beats.add (regionStart + (juce::int64) block * blockLength);

            previousBlock = block;
        };

        auto mean = [&history]
        {
            double sum = 0.0;

            for (auto e : history)
                sum += e;

            return sum / historySize;
        };

        int block = 0;

        for (auto pos = regionStart; pos + blockLength < regionEnd; pos += blockLength, ++block)
        {
            if (! reader.read (channelPointers.getRawDataPointer(), numChannels, pos, blockLength, false))
                break;

            double energy = 0.0;

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* data = channelPointers[ch];

                for (int i = 0; i < blockLength; ++i)
                {
                    double v;

                    if (reader.usesFloatingPointData)
                    {
                        float f;
                        std::memcpy (&f, data + i, sizeof (f));
                        v = f;
                    }
                    else
                    {
                        v = (double) data[i] / (double) 0x7fffffff;
                    }

                    energy += v * v;
                }
            }

            if (block < historySize)
            {
                history[block] = energy;

                if (block == historySize - 1)
                {
                    const double m = mean();

                    for (int j = 0; j < historySize; ++j)
                        if (history[j] > threshold * m)
                            noteBeat (j);
                }
            }
            else
            {
                history[block % historySize] = energy;

                if (energy > threshold * mean())
                    noteBeat (block);
            }
        }

        return beats;
    }
}
