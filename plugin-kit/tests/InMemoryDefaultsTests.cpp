/*
 * Pins down how the in-memory settings store answers: an absent key reads as an empty optional or
 * falls back to zero, booleans and numbers convert into one another while text stays text, and
 * separate stores hold separate data. Each test builds its own stores, so the tests can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "plugin-kit/fakes/InMemoryDefaults.h"

namespace sorvi::pluginkit {
namespace {

using platform::SettingValue;

TEST(InMemoryDefaults, MissingKeysReadAsAbsentOrZero) {
    InMemoryDefaults store;
    EXPECT_FALSE(store.value("k").has_value());
    EXPECT_FALSE(store.stringValue("k").has_value());
    EXPECT_FALSE(store.bytesValue("k").has_value());
    EXPECT_FALSE(store.stringArrayValue("k").has_value());
    EXPECT_FALSE(store.arrayValue("k").has_value());
    // value_or folds an absent result and a plain false or zero together, so these three lines
    // accept either.
    EXPECT_FALSE(store.boolValue("k").value_or(false));
    EXPECT_EQ(store.int64Value("k").value_or(0), 0);
    EXPECT_EQ(store.doubleValue("k").value_or(0.0), 0.0);
}

TEST(InMemoryDefaults, KeepsTypesAndConvertsOnlyBetweenNumbers) {
    InMemoryDefaults store;
    ASSERT_TRUE(store.setValue("flag", true).ok());
    ASSERT_TRUE(store.setValue("count", std::int64_t{7}).ok());
    ASSERT_TRUE(store.setValue("digit", "1").ok());
    ASSERT_TRUE(store.setValue("names", SettingValue::Array{SettingValue("a"), SettingValue("b")}).ok());

    EXPECT_EQ(store.value("flag"), SettingValue(true));  // stored as written, not as a number
    EXPECT_EQ(store.int64Value("flag"), 1);
    EXPECT_EQ(store.boolValue("count"), true);
    EXPECT_EQ(store.doubleValue("count"), 7.0);
    EXPECT_FALSE(store.stringValue("count").has_value());
    EXPECT_FALSE(store.boolValue("digit").value_or(false));
    // The text "1" reads as neither true nor 1: strings are not parsed.
    EXPECT_EQ(store.int64Value("digit").value_or(0), 0);
    EXPECT_EQ(store.stringArrayValue("names"), (std::vector<std::string>{"a", "b"}));
}

TEST(InMemoryDefaults, RemovalAndSnapshotsAreIndependent) {
    InMemoryDefaults a;
    InMemoryDefaults b;
    ASSERT_TRUE(a.setValue("x", "1").ok());
    ASSERT_TRUE(a.setValue("y", "2").ok());
    auto snapshot = a.values();
    snapshot.erase("x");
    EXPECT_EQ(a.keys(), (std::vector<std::string>{"x", "y"}));  // changing the copy changed nothing
    EXPECT_FALSE(b.value("x").has_value());                      // two stores share nothing

    ASSERT_TRUE(a.remove("x").ok());
    // Removing a key that was never stored succeeds, so a caller need not look first.
    ASSERT_TRUE(a.remove("never-stored").ok());
    EXPECT_EQ(a.keys(), std::vector<std::string>{"y"});
    // An empty key is refused with an error status.
    EXPECT_FALSE(a.setValue("", "empty key").ok());
}

}  // namespace
}  // namespace sorvi::pluginkit
