#include "engine/model/clips/ContainerClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::TestEdit;

namespace
{
    juce::File writeSilentWave (const juce::String& name, double seconds)
    {
        auto file = quellmark::testing::createTemporaryFolder ("container-clip").getChildFile (name);
        auto stream = file.createOutputStream();
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.release(), 8000.0, 1, 16, {}, 0));

        juce::AudioBuffer<float> silence (1, (int) (seconds * 8000.0));
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
        return file;
    }

    Clip* insert (ClipOwner& owner, const juce::Identifier& type, TrackItem::Type kind, double start, double end,
                  const juce::File& source = {})
    {
        juce::ValueTree v (type);

        if (source != juce::File())
            v.setProperty (IDs::source, source.getFullPathName(), nullptr);

        return insertClipWithState (owner, v, "Clip", kind,
                                    { { TimePosition::fromUnits (start), TimePosition::fromUnits (end) }, {} },
                                    DeleteExistingClips::no);
    }

    struct ContainerFixture
    {
        ContainerFixture()
        {
            container = dynamic_cast<ContainerClip*> (insert (*fixture.owner, IDs::CONTAINERCLIP, TrackItem::Type::container, 0.0, 5.0));
            childA = insert (*container, IDs::AUDIOCLIP, TrackItem::Type::wave, 0.0, 3.0, writeSilentWave ("a.wav", 3.0));
            childB = insert (*container, IDs::AUDIOCLIP, TrackItem::Type::wave, 2.0, 4.0, writeSilentWave ("b.wav", 2.0));
        }

        TestEdit fixture;
        ContainerClip* container = nullptr;
        Clip* childA = nullptr;
        Clip* childB = nullptr;
    };
}

TEST (ContainerClip, ItsLengthAndHashComeFromItsChildren)
{
    ContainerFixture f;
    ASSERT_NE (f.container, nullptr);
    ASSERT_NE (f.childA, nullptr);
    ASSERT_NE (f.childB, nullptr);

    EXPECT_EQ (f.childA->getParent(), f.container);
    EXPECT_EQ (f.container->getClips().size(), 2);
    EXPECT_FALSE (f.container->isMidi());
    EXPECT_DOUBLE_EQ (f.container->getSourceLength().inUnits(), 4.0);
    EXPECT_EQ (f.container->getOriginalFile(), juce::File());

    const auto hash = f.container->getContentHash();
    EXPECT_NE (hash, 0);

    // A child's hash counts: without B the container names another render.
    f.childB->removeFromParent();
    ASSERT_EQ (f.container->getClips().size(), 1);
    EXPECT_NE (f.container->getContentHash(), hash);
    EXPECT_NE (f.container->getContentHash(), 0);

    auto* empty = dynamic_cast<ContainerClip*> (insert (*f.fixture.owner, IDs::CONTAINERCLIP, TrackItem::Type::container, 6.0, 8.0));
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->getContentHash(), 0);
}

TEST (ContainerClip, ACopyGivesItsChildrenNewIds)
{
    ContainerFixture f;
    auto* copy = dynamic_cast<ContainerClip*> (insert (*f.fixture.owner, IDs::CONTAINERCLIP, TrackItem::Type::container, 10.0, 15.0));
    ASSERT_NE (copy, nullptr);

    copy->copyPropertiesFrom (*f.container);

    ASSERT_EQ (copy->getClips().size(), 2);
    EXPECT_EQ (copy->getContentHash(), f.container->getContentHash());

    juce::Array<EditItemID> ids;

    for (auto* c : f.container->getClips())
        ids.add (c->itemID);

    for (auto* c : copy->getClips())
    {
        EXPECT_FALSE (ids.contains (c->itemID));
        EXPECT_EQ (c->getParent(), copy);
        ids.add (c->itemID);
    }

    EXPECT_EQ (copy->getClips()[1]->getPosition().getStart().inUnits(), 2.0);
}

TEST (ContainerClip, LoopRangeInBeatsIsClampedButNotLimitedToTheLoopInfo)
{
    ContainerFixture f;
    f.container->setSpeedRatio (2.0);

    f.container->setLoopRangeBeats ({ BeatPosition::fromUnits (-2.0), BeatPosition::fromUnits (40.0) });

    EXPECT_EQ (f.container->getLoopStartBeats().inUnits(), 0.0);
    EXPECT_EQ (f.container->getLoopLengthBeats().inUnits(), 42.0);
    EXPECT_EQ (f.container->getSpeedRatio(), 1.0);
    EXPECT_TRUE (f.container->getAutoTempo());
    EXPECT_TRUE (f.container->isLooping());
}
