#include "engine/model/edit/ThreadedEditFileWriter.h"

#include "tests/common/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace quellmark::engine;

namespace
{
    constexpr int stressPayloadSize = 64;

    /** An edit-like tree whose payload says which thread wrote which version. */
    juce::ValueTree makeStressTree (int thread, int version)
    {
        juce::ValueTree tree ("EDIT", { { "thread", thread }, { "version", version } });
        juce::ValueTree payload ("PAYLOAD");

        for (int i = 0; i < stressPayloadSize; ++i)
            payload.setProperty ("p" + juce::String (i), thread * 100000 + version * 100 + i, nullptr);

        tree.appendChild (payload, nullptr);
        return tree;
    }

    /** Whether the file holds one whole tree as makeStressTree made it. */
    bool holdsAWholeTree (const juce::File& f)
    {
        juce::MemoryBlock data;

        if (! f.loadFileAsData (data))
            return false;

        auto tree = juce::ValueTree::readFromData (data.getData(), data.getSize());
        auto payload = tree.getChildWithName ("PAYLOAD");

        if (! tree.hasType ("EDIT") || payload.getNumProperties() != stressPayloadSize)
            return false;

        const int thread = tree["thread"], version = tree["version"];

        for (int i = 0; i < stressPayloadSize; ++i)
            if ((int) payload["p" + juce::String (i)] != thread * 100000 + version * 100 + i)
                return false;

        return true;
    }
}

// Several threads queue, cancel and wait for writes of a few files, and write them
// directly too, while the writer's thread works through the queue: every file ends up
// whole, no write fails and no sibling is left behind.
TEST (ThreadedEditFileWriterStress, QueuesCancelsAndDirectWritesFromManyThreads)
{
    constexpr int numThreads = 4, writesPerThread = 40, numFiles = 3;

    auto folder = quellmark::testing::createTemporaryFolder ("writer-stress");
    std::vector<juce::File> files;

    for (int i = 0; i < numFiles; ++i)
        files.push_back (folder.getChildFile ("edit" + juce::String (i) + ".tmp"));

    std::atomic<int> failures { 0 }, threadsLeft { numThreads };
    std::vector<std::thread> threads;

    {
        ThreadedEditFileWriter writer;

        for (int t = 0; t < numThreads; ++t)
        {
            threads.emplace_back ([&, t]
            {
                juce::Random random (t + 1);

                for (int v = 0; v < writesPerThread; ++v)
                {
                    const auto& file = files[(size_t) random.nextInt (numFiles)];

                    switch (random.nextInt (8))
                    {
                        case 0:
                            writer.cancelPendingWrites (file);
                            break;

                        case 1:
                            writer.waitForPendingWrites();
                            break;

                        case 2:
                        {
                            auto tree = makeStressTree (t, v);

                            if (! writer.writeFileSafely (file, [&tree] (juce::OutputStream& out) { tree.writeToStream (out); }))
                                ++failures;

                            break;
                        }

                        default:
                            writer.addToQueue (makeStressTree (t, v), file, [&failures] { ++failures; });
                            break;
                    }
                }

                --threadsLeft;
            });
        }

        // Failure callbacks come on the message thread.
        EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return threadsLeft == 0; }, 60000));

        for (auto& t : threads)
            t.join();

        writer.waitForPendingWrites();

        for (auto& f : files)
            writer.addToQueue (makeStressTree (numThreads, 0), f);
    }

    quellmark::testing::runDispatchLoopFor (20);
    EXPECT_EQ (failures.load(), 0);

    // The destructor wrote what was still queued.
    for (auto& f : files)
        EXPECT_TRUE (holdsAWholeTree (f)) << f.getFileName();

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), numFiles);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), numFiles) << "no sibling is left";
}
