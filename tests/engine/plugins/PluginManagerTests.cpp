#include "engine/plugins/PluginManager.h"

#include "engine/utilities/Engine.h"
#include "tests/common/TestHelpers.h"
#include "tests/engine/utilities/MemoryPropertyStorage.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct NoDevices  : public EngineBehaviour
    {
        bool openDevicesAtStartup() override    { return false; }
    };
}

TEST (PluginManager, TheFirstRegistrationOfATypeNameWins)
{
    juce::PropertySet values;
    Engine engine (std::make_unique<quellmark::testing::MemoryPropertyStorage> (values, quellmark::testing::createTemporaryFolder()),
                   nullptr, std::make_unique<NoDevices>());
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
