#include <gtest/gtest.h>

#include "tests/common/TestHelpers.h"
#include "utilities/NewLineParser.h"
#include "utilities/ProcessUtilities.h"

#include <atomic>
#include <thread>

namespace
{
    using namespace quellmark_utilities;

    juce::StringArray parseAll (const juce::StringArray& pieces, NewLineParser& parser)
    {
        juce::StringArray lines;

        for (auto& piece : pieces)
            parser.parse (piece, [&] (const juce::String& line) { lines.add (line); });

        return lines;
    }

    const juce::String sampleText = "This is a larger block of text.\n"
                                    "It contains new lines and line feeds.\r"
                                    "It also contains both in the middle\r\n"
                                    "of a sentance.";
}

//==============================================================================
TEST (NewLineParser, GivesTheSameLinesWhetherTextComesWholeOrInPieces)
{
    NewLineParser whole;
    auto wholeLines = parseAll ({ sampleText }, whole);

    ASSERT_EQ (wholeLines.size(), 3);
    EXPECT_EQ (wholeLines[0], "This is a larger block of text.");
    EXPECT_EQ (wholeLines[1], "It contains new lines and line feeds.");
    EXPECT_EQ (wholeLines[2], "It also contains both in the middle");
    EXPECT_EQ (whole.pending, "of a sentance.");
    wholeLines.add (whole.pending);

    NewLineParser pieces;
    auto pieceLines = parseAll ({ "This is a larger block",
                                  " of text.\nIt contains new lines and line feeds.\rIt also ",
                                  "contains both in the middle\r\nof a sentance." }, pieces);
    pieceLines.add (pieces.pending);

    EXPECT_EQ (pieceLines, wholeLines);
    EXPECT_EQ (pieceLines.joinIntoString ({}), wholeLines.joinIntoString ({}));
}

TEST (NewLineParser, ProgressBarRedrawsBecomeOneLineEach)
{
    NewLineParser parser;
    auto lines = parseAll ({ " 45%|####      | 45/100 [00:02<00:03, 20.1it/s]\r 50%|#####     | 5" }, parser);

    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (lines[0], " 45%|####      | 45/100 [00:02<00:03, 20.1it/s]");
    EXPECT_EQ (parser.pending, " 50%|#####     | 5");
}

TEST (NewLineParser, EmptyLinesArePassedOnAndASplitPairGivesAnExtraOne)
{
    NewLineParser parser;
    EXPECT_EQ (parseAll ({ "a\n\nb\r" }, parser), juce::StringArray ({ "a", "", "b" }));
    EXPECT_EQ (parseAll ({ "\nc\n" }, parser), juce::StringArray ({ "", "c" }));
    EXPECT_TRUE (parser.pending.isEmpty());
}

//==============================================================================
TEST (ChildProcess, OutputComesBackAsLinesWithAnEmptyLastLineAfterABreak)
{
    EXPECT_EQ (launchProcessAndReadOutputLines ({ "printf", "one\\ntwo\\r\\nthree\\n" }),
               juce::StringArray ({ "one", "two", "three", "" }));

    EXPECT_EQ (launchProcessAndReadOutput (juce::StringArray { "printf", "%s", "no break" }), "no break");
}

TEST (ChildProcess, ArgumentsReachTheProgramAsTheyAreWithNoShellBetween)
{
    auto folder = quellmark::testing::createTemporaryFolder ("process");
    auto marker = folder.getChildFile ("injected");

    const juce::StringArray hostile { "a b", "x; touch " + marker.getFullPathName(),
                                      "$(touch " + marker.getFullPathName() + ")",
                                      "`id`", "> " + marker.getFullPathName(), "| cat" };

    juce::StringArray arguments { "printf", "[%s]" };
    arguments.addArray (hostile);

    juce::String expected;

    for (auto& argument : hostile)
        expected << "[" << argument << "]";

    EXPECT_EQ (launchProcessAndReadOutput (arguments), expected);
    EXPECT_FALSE (marker.exists());

    // A command line is cut at spaces, keeping quoted text whole, and still not given to a shell.
    EXPECT_EQ (launchProcessAndReadOutput (juce::String ("printf \"[%s]\" \"a b\" c;echo")), "[a b][c;echo]");
}

TEST (ChildProcess, ProgramsThatCannotRunGiveAnEmptyResult)
{
    EXPECT_TRUE (launchProcessAndReadOutput (juce::StringArray {}).isEmpty());
    EXPECT_TRUE (launchProcessAndReadOutput (juce::StringArray { "/no/such/program" }).isEmpty());
    EXPECT_TRUE (launchProcessAndReadOutput (juce::StringArray { "kestrova-no-such-program-here" }).isEmpty());
}

TEST (ChildProcess, CommandLinesOverTheLimitAreNotRun)
{
    // "printf %s " plus the text: exactly at the limit it runs, one more and nothing runs.
    const juce::String prefix ("printf %s ");
    const auto atLimit = juce::String::repeatedString ("x", maximumCommandLineLength - prefix.length());

    EXPECT_EQ (launchProcessAndReadOutput (juce::StringArray { "printf", "%s", atLimit }), atLimit);
    EXPECT_TRUE (launchProcessAndReadOutput (juce::StringArray { "printf", "%s", atLimit + "x" }).isEmpty());
}

TEST (ChildProcess, AChildThatOverrunsItsTimeIsEnded)
{
    const auto start = juce::Time::getMillisecondCounter();
    const auto output = launchProcessAndReadOutput (juce::StringArray { "sh", "-c", "echo started; exec sleep 60" }, 300);
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    EXPECT_EQ (output, "started\n");
    EXPECT_LT (elapsed, 30000u);    // far below the child's own minute: it was ended
}

//==============================================================================
namespace
{
    /** A tiny HTTP server on the loopback address that answers every request with
        200 and stops with the test. */
    struct LocalHttpServer  : private juce::Thread
    {
        LocalHttpServer()  : juce::Thread ("LocalHttpServer")
        {
            if (listener.createListener (0, "127.0.0.1"))
                startThread();
        }

        ~LocalHttpServer() override
        {
            signalThreadShouldExit();
            listener.close();
            stopThread (5000);
        }

        juce::String getAddress() const    { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/"; }

        std::atomic<int> numRequests { 0 };

    private:
        void run() override
        {
            while (! threadShouldExit())
            {
                std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

                if (connection == nullptr)
                    break;

                char buffer[4096];

                if (connection->waitUntilReady (true, 2000) == 1)
                    connection->read (buffer, (int) sizeof (buffer), false);

                ++numRequests;
                const juce::String reply ("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                connection->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
            }
        }

        juce::StreamingSocket listener;
    };

    /** A loopback port that nothing listens on. */
    juce::String getClosedAddress()
    {
        juce::StreamingSocket socket;
        socket.createListener (0, "127.0.0.1");
        const auto port = socket.getBoundPort();
        socket.close();
        return "http://127.0.0.1:" + juce::String (port) + "/";
    }
}

TEST (InternetProbe, ReachableWhenAnyAddressOpens)
{
    LocalHttpServer server;
    const auto closed = getClosedAddress();

    EXPECT_FALSE (isInternetReachable ({}));
    EXPECT_FALSE (isInternetReachable ({ closed }));
    EXPECT_TRUE (isInternetReachable ({ closed, server.getAddress() }));
    EXPECT_EQ (server.numRequests.load(), 1);
}

TEST (InternetProbe, DefaultListHasThreeSitesOverHttpsThenHttp)
{
    const auto addresses = getDefaultInternetProbeAddresses();
    ASSERT_EQ (addresses.size(), 6);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (addresses[i].startsWith ("https://"));
        EXPECT_EQ (addresses[i + 3], "http://" + addresses[i].fromFirstOccurrenceOf ("https://", false, false));
    }
}
