#include "engine/midi/KeyDetection.h"

#include "engine/midi/MidiNote.h"

#include <algorithm>
#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        // Krumhansl-Kessler key profiles, starting at the tonic.
        constexpr double majorProfile[12] = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
        constexpr double minorProfile[12] = { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

        double mean (const double* values)
        {
            double sum = 0.0;

            for (int i = 0; i < 12; ++i)
                sum += values[i];

            return sum / 12.0;
        }

        double sumOfSquaredDeviations (const double* values, double m)
        {
            double sum = 0.0;

            for (int i = 0; i < 12; ++i)
                sum += (values[i] - m) * (values[i] - m);

            return sum;
        }

        double correlate (const double* weights, double weightMean, double weightSquares,
                          const double* profile, int root)
        {
            const auto profileMean = mean (profile);
            double products = 0.0;

            for (int i = 0; i < 12; ++i)
                products += (weights[i] - weightMean) * (profile[(i - root + 12) % 12] - profileMean);

            return products / std::sqrt (weightSquares * sumOfSquaredDeviations (profile, profileMean));
        }
    }

    juce::Array<KeyCandidate> getKeyCandidates (const juce::Array<MidiNote*>& notes)
    {
        double weights[12] = {};

        for (auto* n : notes)
            if (n != nullptr)
                weights[n->getNoteNumber() % 12] += toBeats (n->getLengthBeats());

        const auto weightMean = mean (weights);
        const auto weightSquares = sumOfSquaredDeviations (weights, weightMean);

        juce::Array<KeyCandidate> candidates;

        if (weightSquares * sumOfSquaredDeviations (majorProfile, mean (majorProfile)) > 0.0)
        {
            for (int k = 0; k < 12; ++k)
            {
                candidates.add ({ correlate (weights, weightMean, weightSquares, majorProfile, k), k, Scale::major });
                candidates.add ({ correlate (weights, weightMean, weightSquares, minorProfile, k), k, Scale::minor });
            }
        }

        std::stable_sort (candidates.begin(), candidates.end(),
                          [] (const KeyCandidate& a, const KeyCandidate& b) { return a.score < b.score; });
        return candidates;
    }
}
