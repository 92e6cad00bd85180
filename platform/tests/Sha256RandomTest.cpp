/*
 * Checks the SHA-256 hasher against known digests, fed whole and in pieces, and the random helpers
 * for length, form and freshness. The hasher test reuses one object on purpose, so each step
 * depends on the reset done by the finish before it.
 */
#include "platform/Random.h"
#include "platform/Sha256.h"

#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

TEST(Sha256Test, MatchesKnownVectorsInOneGoAndInPieces) {
    // FIPS 180-2 test vectors.
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes need 9 more for the padding bit and the length, 65 in all, which spills into
    // a second 64-byte block.
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string expected = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
    EXPECT_EQ(sha256Hex(twoBlocks), expected);

    Sha256 hasher;
    for (const char c : twoBlocks) hasher.update(std::string_view(&c, 1));
    EXPECT_EQ(hasher.finishHex(), expected);
    // finish() starts the object over.
    hasher.update("abc");
    EXPECT_EQ(hasher.finish(), sha256("abc"));

    Sha256 moved = std::move(hasher);
    // The explicit length keeps the NUL byte; as a C string this input would be empty.
    moved.update(std::string("\0", 1));
    EXPECT_EQ(moved.finishHex(), "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d");
}

TEST(RandomTest, ProducesFreshBytesAndWellFormedUuids) {
    auto bytes = randomBytes(32);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes->size(), 32u);
    EXPECT_NE(*bytes, randomBytes(32).valueOr(""));
    EXPECT_TRUE(randomBytes(0).ok());

    const std::string hex = randomHex(16);
    EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9a-f]{32}"))) << hex;

    // Version 4 UUIDs have a 4 at the head of the third group and 8, 9, A or B at the head of the
    // fourth.
    const std::regex uuidForm("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string uuid = makeUuid();
        EXPECT_TRUE(std::regex_match(uuid, uuidForm)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace sorvi::platform
