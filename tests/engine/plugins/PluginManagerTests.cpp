#include "engine/plugins/PluginManager.h"

#include "engine/utilities/Engine.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;


TEST (PluginManager, TheFirstRegistrationOfATypeNameWins)
{
    quellmark::testing::TestEngine testEngine;
    auto& engine = testEngine.engine;
    auto& plugins = engine.getPluginManager();
    EXPECT_TRUE (plugins.isInitialised());

    const auto before = plugins.getNumBuiltInTypes();
    auto first = std::make_unique<PluginManager::BuiltInType> ("testType");
    auto* firstPtr = first.get();

    plugins.addBuiltInType (std::move (first));
    plugins.addBuiltInType (std::make_unique<PluginManager::BuiltInType> ("testType"));
    plugins.addBuiltInType (std::make_unique<PluginManager::BuiltInType> ("TestType"));

    EXPECT_EQ (plugins.getNumBuiltInTypes(), before + 2);
    EXPECT_EQ (plugins.findBuiltInType ("testType"), firstPtr);
    EXPECT_EQ (plugins.findBuiltInType ("missing"), nullptr);
}
