#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/AudioFadeCurve.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    /** An edit with one audio track, whose warnings and questions are recorded. */
    struct FadeTestEdit  : public quellmark::testing::TestEngine
    {
        FadeTestEdit()
            : TestEngine ("clip-fades")
        {
            edit = createEdit();
            track = edit->insertNewAudioTrack ({}, nullptr);
        }

        ~FadeTestEdit() override
        {
            track = nullptr;
            edit.reset();
        }

        AudioClipBase* addClip (double start, double end)
        {
            auto* c = track->insertNewClip (TrackItem::Type::wave, "Clip",
                                            { { TimePosition::fromUnits (start), TimePosition::fromUnits (end) }, {} },
                                            nullptr);
            return dynamic_cast<AudioClipBase*> (c);
        }

        std::unique_ptr<Edit> edit;
        juce::ReferenceCountedObjectPtr<AudioTrack> track;
    };

    double seconds (TimeDuration d)     { return d.inUnits(); }

    void setFades (AudioClipBase& clip, double in, double out)
    {
        clip.state.setProperty (IDs::fadeIn, in, nullptr);
        clip.state.setProperty (IDs::fadeOut, out, nullptr);
    }

    // The switch asks for an update of the clip and its neighbours; a read of a fade
    // length runs a pending update first, so no message loop is needed here.
    void switchAutoCrossfadeOn (std::initializer_list<AudioClipBase*> clips)
    {
        for (auto* c : clips)
            c->state.setProperty (IDs::autoCrossfade, true, nullptr);
    }
}

TEST (AudioClipFades, SettingAFadeKeepsBothWithinTheClip)
{
    struct Case { const char* what; bool in; double existingIn, existingOut, requested, expectedIn, expectedOut; };

    const Case cases[] =
    {
        { "fits",                     true,  0.0, 1.0, 2.0,  2.0, 1.0 },
        { "meets the fade-out",       true,  0.0, 3.0, 2.0,  1.6, 2.4 },
        { "negative",                 true,  1.0, 0.0, -1.0, 0.0, 0.0 },
        { "longer than the clip",     true,  0.0, 0.0, 10.0, 4.0, 0.0 },
        { "fade-out meets fade-in",   false, 3.0, 0.0, 2.0,  2.4, 1.6 },
        { "fade-out beyond the clip", false, 0.0, 0.0, 10.0, 0.0, 4.0 },
    };

    for (auto& c : cases)
    {
        FadeTestEdit fixture;
        auto* clip = fixture.addClip (1.0, 5.0);
        ASSERT_NE (clip, nullptr);
        setFades (*clip, c.existingIn, c.existingOut);

        if (c.in)
            clip->setFadeIn (TimeDuration::fromUnits (c.requested));
        else
            clip->setFadeOut (TimeDuration::fromUnits (c.requested));

        EXPECT_NEAR ((double) clip->state[IDs::fadeIn], c.expectedIn, 1.0e-9) << c.what;
        EXPECT_NEAR ((double) clip->state[IDs::fadeOut], c.expectedOut, 1.0e-9) << c.what;
    }
}

TEST (AudioClipFades, FadesLongerThanAShortenedClipAreReadInProportionThenShrunk)
{
    FadeTestEdit fixture;
    auto* clip = fixture.addClip (0.0, 4.0);
    ASSERT_NE (clip, nullptr);

    // Written behind the setters' back, as a file or a length change may leave them.
    setFades (*clip, 3.0, 1.0);
    clip->state.setProperty (IDs::length, 2.0, nullptr);
    ASSERT_DOUBLE_EQ (clip->getPosition().getLength().inUnits(), 2.0);

    EXPECT_DOUBLE_EQ (seconds (clip->getFadeIn()), 1.5);
    EXPECT_DOUBLE_EQ (seconds (clip->getFadeOut()), 0.5);
    EXPECT_DOUBLE_EQ ((double) clip->state[IDs::fadeIn], 3.0);

    clip->shrinkFadesToFit();
    EXPECT_DOUBLE_EQ ((double) clip->state[IDs::fadeIn], 1.5);
    EXPECT_DOUBLE_EQ ((double) clip->state[IDs::fadeOut], 0.5);
}

TEST (AudioClipFades, OverlappingClipsCrossfadeOverTheirOverlap)
{
    FadeTestEdit fixture;
    auto* a = fixture.addClip (0.0, 10.0);
    auto* b = fixture.addClip (8.0, 20.0);
    ASSERT_TRUE (a != nullptr && b != nullptr);
    setFades (*a, 0.5, 0.5);
    setFades (*b, 3.0, 0.25);

    EXPECT_EQ (a->getOverlappingClip (AudioClipBase::ClipDirection::next), b);
    EXPECT_EQ (b->getOverlappingClip (AudioClipBase::ClipDirection::previous), a);
    EXPECT_EQ (a->getOverlappingClip (AudioClipBase::ClipDirection::previous), nullptr);

    // Without the switch the stored fades play.
    EXPECT_DOUBLE_EQ (seconds (a->getFadeOut()), 0.5);

    switchAutoCrossfadeOn ({ a, b });
    EXPECT_DOUBLE_EQ (seconds (a->getFadeOut()), 2.0);
    EXPECT_DOUBLE_EQ (seconds (b->getFadeIn()), 2.0);

    // Sides without a neighbour keep their stored fades.
    EXPECT_DOUBLE_EQ (seconds (a->getFadeIn()), 0.5);
    EXPECT_DOUBLE_EQ (seconds (b->getFadeOut()), 0.25);
}

TEST (AudioClipFades, TheMiddleOfThreeOverlappingClipsCrossfadesBothWays)
{
    FadeTestEdit fixture;
    auto* a = fixture.addClip (0.0, 10.0);
    auto* b = fixture.addClip (9.0, 15.0);
    auto* c = fixture.addClip (12.0, 20.0);
    ASSERT_TRUE (a != nullptr && b != nullptr && c != nullptr);

    switchAutoCrossfadeOn ({ a, b, c });

    EXPECT_DOUBLE_EQ (seconds (a->getFadeOut()), 1.0);
    EXPECT_DOUBLE_EQ (seconds (b->getFadeIn()), 1.0);
    EXPECT_DOUBLE_EQ (seconds (b->getFadeOut()), 3.0);
    EXPECT_DOUBLE_EQ (seconds (c->getFadeIn()), 3.0);
}

TEST (AudioClipFades, ContainedTouchingAndNonAudioClipsAreNotNeighbours)
{
    FadeTestEdit fixture;
    auto* a = fixture.addClip (0.0, 10.0);
    ASSERT_NE (a, nullptr);

    auto* inside = fixture.addClip (2.0, 5.0);
    auto* touching = fixture.addClip (10.0, 12.0);
    ASSERT_TRUE (inside != nullptr && touching != nullptr);
    EXPECT_EQ (a->getOverlappingClip (AudioClipBase::ClipDirection::next), nullptr);

    // A MIDI clip in between is passed over, not a stop.
    fixture.track->insertMIDIClip ({ TimePosition::fromUnits (6.0), TimePosition::fromUnits (14.0) }, nullptr);
    auto* later = fixture.addClip (9.0, 13.0);
    ASSERT_NE (later, nullptr);
    EXPECT_EQ (a->getOverlappingClip (AudioClipBase::ClipDirection::next), later);
}

TEST (AudioClipFades, ShortFadesAreRaisedToFiveMilliseconds)
{
    FadeTestEdit fixture;
    auto* clip = fixture.addClip (0.0, 4.0);
    ASSERT_NE (clip, nullptr);
    setFades (*clip, 0.001, 1.0);

    clip->raiseShortFades();

    EXPECT_DOUBLE_EQ ((double) clip->state[IDs::fadeIn], 0.005);
    EXPECT_DOUBLE_EQ ((double) clip->state[IDs::fadeOut], 1.0);
}

TEST (AudioClipFades, AFadeBecomesVolumeAutomation)
{
    struct Case { const char* what; int type; bool fadeIn; };

    const Case cases[] =
    {
        { "linear fade-in",   AudioFadeCurve::linear,  true },
        { "s-curve fade-in",  AudioFadeCurve::sCurve,  true },
        { "convex fade-out",  AudioFadeCurve::convex,  false },
        { "linear fade-out",  AudioFadeCurve::linear,  false },
    };

    for (auto& c : cases)
    {
        FadeTestEdit fixture;
        fixture.track->pluginList.insertPlugin (VolumeAndPanPlugin::create(), -1);
        auto* volume = fixture.track->getVolumePlugin();
        ASSERT_NE (volume, nullptr);

        auto& curve = volume->volParam->getCurve();
        curve.addPoint (TimePosition(), 0.8f, 0.0f);

        auto* clip = fixture.addClip (2.0, 6.0);
        ASSERT_NE (clip, nullptr);
        setFades (*clip, 1.0, 1.0);
        clip->state.setProperty (c.fadeIn ? IDs::fadeInType : IDs::fadeOutType, c.type, nullptr);

        clip->copyFadeToAutomation (c.fadeIn);

        EXPECT_TRUE (fixture.ui.warningMessages.isEmpty()) << c.what;
        EXPECT_TRUE (fixture.ui.questions.isEmpty()) << c.what;
        EXPECT_DOUBLE_EQ ((double) clip->state[c.fadeIn ? IDs::fadeIn : IDs::fadeOut], 0.0) << c.what;

        const double start = c.fadeIn ? 2.0 : 5.0;
        const int numFadePoints = c.type == AudioFadeCurve::linear ? 2 : 10;
        const auto points = curve.getPointsInRegion ({ TimePosition::fromUnits (start), TimePosition::fromUnits (start + 1.001) });
        ASSERT_EQ (points.size(), numFadePoints) << c.what;

        for (int i = 0; i < numFadePoints; ++i)
        {
            const double x = (double) i / (numFadePoints - 1);
            const float alpha = (float) (c.fadeIn ? x : 1.0 - x);
            EXPECT_NEAR (points[i].time.inUnits(), start + x, 1.0e-9) << c.what;
            EXPECT_NEAR (points[i].value, 0.8f * AudioFadeCurve::alphaToGain (alpha, (AudioFadeCurve::Type) c.type), 1.0e-6) << c.what;
        }

        // The level before a fade-in was only the starting point, so it gives way to the fade.
        EXPECT_EQ (curve.getNumPoints(), c.fadeIn ? numFadePoints : numFadePoints + 1) << c.what;
    }
}

TEST (AudioClipFades, CopyingAFadeToAutomationAsksOrWarnsAndOtherwiseChangesNothing)
{
    {
        FadeTestEdit fixture;
        auto* clip = fixture.addClip (2.0, 6.0);
        ASSERT_NE (clip, nullptr);
        clip->copyFadeToAutomation (true);
        ASSERT_EQ (fixture.ui.warningMessages.size(), 1);
        EXPECT_EQ (fixture.ui.warningMessages[0], "Could not create automation.\r\n\r\nNo fade found for this clip");

        for (int i = 0; i < 4 && fixture.track->getVolumePlugin() != nullptr; ++i)
            fixture.track->getVolumePlugin()->deleteFromParent();

        ASSERT_EQ (fixture.track->getVolumePlugin(), nullptr);
        setFades (*clip, 1.0, 0.0);
        clip->copyFadeToAutomation (true);
        ASSERT_EQ (fixture.ui.warningMessages.size(), 2);
        EXPECT_TRUE (fixture.ui.warningMessages[1].startsWith ("Could not create automation.\r\n\r\nNo volume plguin was found"));
        EXPECT_DOUBLE_EQ ((double) clip->state[IDs::fadeIn], 1.0);
    }

    {
        FadeTestEdit fixture;
        fixture.track->pluginList.insertPlugin (VolumeAndPanPlugin::create(), -1);
        auto& curve = fixture.track->getVolumePlugin()->volParam->getCurve();
        curve.addPoint (TimePosition::fromUnits (2.5), 0.3f, 0.0f);

        auto* clip = fixture.addClip (2.0, 6.0);
        ASSERT_NE (clip, nullptr);
        setFades (*clip, 1.0, 0.0);
        fixture.ui.okAnswer = false;

        clip->copyFadeToAutomation (true);

        ASSERT_EQ (fixture.ui.questions.size(), 1);
        EXPECT_EQ (fixture.ui.questions[0].title, "Overwrite Existing Automation?");
        EXPECT_EQ (curve.getNumPoints(), 1);
        EXPECT_DOUBLE_EQ ((double) clip->state[IDs::fadeIn], 1.0);
    }
}
