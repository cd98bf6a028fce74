/*
 * Checks that StockSettings survives a write and a read through LocalStorage, and that a bad
 * stored value falls back field by field to its default.
 */
#include "StorageTestSupport.h"

#include "storage/LocalStorage.h"
#include "storage/StockSettings.h"

namespace tilva::storage::test {

namespace {

class StockSettingsTest : public StorageTest
{};

// What is stored comes back; what is missing or unreadable reads as the defaults.
TEST_F(StockSettingsTest, StoredSettingsComeBackAndBadOnesReadAsTheDefaults)
{
    const LocalStorage store = LocalStorage::inFolder(dataDir());
    const StockSettings defaults;
    EXPECT_EQ(StockSettings::read(store), defaults);
    EXPECT_EQ(defaults.costMethod, domain::CostMethod::WeightedAverage);
    EXPECT_EQ(defaults.discountCap, 10);

    const StockSettings chosen{.costMethod = domain::CostMethod::LastPrice, .discountCap = 15};
    chosen.write(store);
    // A new LocalStorage over the same folder shows that the value reached the folder and not just
    // the first object.
    EXPECT_EQ(StockSettings::read(LocalStorage::inFolder(dataDir())), chosen);

    struct Case
    {
        const char *stored;
        StockSettings read;
    };
    // Fields are judged separately: a cap of 150 reads as 10 while "last" beside it is kept. A
    // number stored as a string, "20", is refused too.
    const Case cases[] = {
        {"pas du JSON", defaults},
        {R"({"costMethod":"last","discountCap":150})",
         {.costMethod = domain::CostMethod::LastPrice, .discountCap = 10}},
        {R"({"costMethod":"autre","discountCap":-1})", defaults},
        {R"({"discountCap":"20"})", defaults},
        {R"({"discountCap":25})", {.discountCap = 25}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        store.setItem("tilva_stock_settings", c.stored);
        EXPECT_EQ(StockSettings::read(store), c.read);
    }
}

} // namespace

} // namespace tilva::storage::test
