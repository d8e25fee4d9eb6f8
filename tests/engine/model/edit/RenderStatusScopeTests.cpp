#include <gtest/gtest.h>

#include "engine/model/edit/RenderStatusScope.h"
#include "engine/playback/TransportControl.h"
#include "tests/common/TestEngine.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

namespace quellmark::testing
{
    using Scope = engine::Edit::RenderStatusScope;

    TEST (RenderStatusScope, TheLastScopeToEndDecidesWhetherPlaybackComesBack)
    {
        TestEngine fixture;
        auto edit = fixture.createEdit();
        auto& transport = edit->getTransport();

        auto first = std::make_unique<Scope> (*edit, true);
        auto second = std::make_unique<Scope> (*edit, true);
        EXPECT_EQ (edit->getNumCurrentRenders(), 2);

        first = nullptr;
        EXPECT_FALSE (transport.isPlaybackContextAllocated());
        second = nullptr;
        EXPECT_TRUE (transport.isPlaybackContextAllocated());
        EXPECT_FALSE (edit->isRendering());

        auto noReallocation = std::make_unique<Scope> (*edit, false);
        EXPECT_FALSE (transport.isPlaybackContextAllocated());
        noReallocation = nullptr;
        EXPECT_FALSE (transport.isPlaybackContextAllocated());
    }

    TEST (RenderStatusScope, AnEditThatNeverPlaysLiveGetsNoPlaybackBack)
    {
        TestEngine fixture;
        auto edit = fixture.createEdit (juce::ValueTree (engine::IDs::EDIT), engine::Edit::roleRendering);

        std::make_unique<Scope> (*edit, true).reset();
        EXPECT_FALSE (edit->getTransport().isPlaybackContextAllocated());
    }

    TEST (RenderStatusScope, ReplacingAScopeNeverLetsTheCountReachZero)
    {
        TestEngine fixture;
        auto edit = fixture.createEdit();

        auto held = std::make_unique<Scope> (*edit, true);
        held = std::make_unique<Scope> (*edit, true);
        EXPECT_EQ (edit->getNumCurrentRenders(), 1);
        EXPECT_FALSE (edit->getTransport().isPlaybackContextAllocated());

        held = std::move (held);
        EXPECT_EQ (edit->getNumCurrentRenders(), 1);

        held = nullptr;
        EXPECT_TRUE (edit->getTransport().isPlaybackContextAllocated());
    }
}
