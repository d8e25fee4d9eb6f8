#include <gtest/gtest.h>

#include "engine/utilities/ApplicationSettings.h"
#include "engine/utilities/PropertyStorage.h"
#include "tests/common/TestHelpers.h"
#include "utilities/ProcessUtilities.h"

namespace quellmark::engine
{
TEST (InternetProbeSetting, StoredAddressesReplaceTheBuiltInList)
{
    // The same application name as the other store tests: the properties file is
    // process-wide and lives in the folder of the first store that uses it.
    PropertyStorage storage ("QuellmarkStoreTests");

    EXPECT_EQ (storage.getInternetProbeAddresses(), quellmark_utilities::getDefaultInternetProbeAddresses());

    storage.setInternetProbeAddresses ({ "http://127.0.0.1:8080/", "", "  http://127.0.0.1:8081/ " });
    EXPECT_EQ (storage.getInternetProbeAddresses(), juce::StringArray ({ "http://127.0.0.1:8080/", "http://127.0.0.1:8081/" }));

    auto* file = ApplicationSettings::getInstance (storage);
    ASSERT_NE (file, nullptr);
    EXPECT_TRUE (file->containsKey ("internetProbeAddresses"));

    storage.setInternetProbeAddresses ({});
    EXPECT_EQ (storage.getInternetProbeAddresses(), quellmark_utilities::getDefaultInternetProbeAddresses());
}
}
