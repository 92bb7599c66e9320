/*
 * Pins down three readers that turn text or JSON into typed values: ISO 8601 dates, UUIDs and JSON
 * numbers and fields. Each test feeds accepted and refused input side by side, since a loose
 * reader would let damaged data through unnoticed. Refusal shows as an empty optional; only the
 * required-field reader throws. Accepted dates and UUIDs are also written out and read back.
 */
#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Common/Uuid.h"

#include <gtest/gtest.h>

using namespace lumaro;

TEST(Iso8601, FormatsWholeSecondsInUtcAndParsesStrictly) {
    EXPECT_EQ(Iso8601::format(dateFromSeconds(0)), "1970-01-01T00:00:00Z");
    // The 999 ms are dropped, not rounded up, or the text would end in :21.
    EXPECT_EQ(Iso8601::format(dateFromSeconds(1'700'000'000) + std::chrono::milliseconds(999)),
              "2023-11-14T22:13:20Z");
    // Year 4001 lies past 2262, where a 64-bit count of nanoseconds since 1970 overflows.
    const auto far = Iso8601::parse("4001-01-01T00:00:00Z");
    ASSERT_TRUE(far);
    EXPECT_EQ(Iso8601::format(*far), "4001-01-01T00:00:00Z");

    // An offset is taken off to reach UTC, so 23:13:20+01:00 is 22:13:20Z. The range is checked
    // after that: 0000-01-01T00:00:00+00:01 falls before year 0 and is refused, while -00:01 lands
    // 60 seconds inside it, at -62167219140.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"2023-11-14T22:13:20Z", 1'700'000'000},        {"2023-11-14T23:13:20+01:00", 1'700'000'000},
        {"2023-11-14T21:13:20-01:00", 1'700'000'000},   {"2023-11-14T22:13:20.250Z", std::nullopt},
        {"2023-11-14T22:13:20", std::nullopt},          {"2023-11-14 22:13:20Z", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},         {"2023-11-14T24:00:00Z", std::nullopt},
        {"2023-11-14T22:13:20Zjunk", std::nullopt},     {"", std::nullopt},
        {"0000-01-01T00:00:00+00:01", std::nullopt},    {"9999-12-31T23:59:59-00:01", std::nullopt},
        {"0000-01-01T00:00:00-00:01", -62'167'219'140}, {"9999-12-31T23:59:59Z", 253'402'300'799},
    };
    for (const auto& [text, seconds] : cases) {
        const auto parsed = Iso8601::parse(text);
        EXPECT_EQ(parsed.has_value(), seconds.has_value()) << text;
        if (parsed && seconds) {
            EXPECT_EQ(secondsSince1970(*parsed), *seconds) << text;
            EXPECT_EQ(Iso8601::parse(Iso8601::format(*parsed)), parsed) << text << " read back";
        }
    }
}

TEST(Uuid, UpperCaseTextRoundTripsAndOtherShapesAreRefused) {
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    EXPECT_NE(a, b);
    const std::string text = a.string();
    ASSERT_EQ(text.size(), 36u);
    // Index 14 follows 8 + 1 + 4 + 1 characters and holds the version digit, 4 for random UUIDs.
    EXPECT_EQ(text[14], '4');
    for (const char c : text)
        EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << text;
    EXPECT_EQ(Uuid::parse(text), a);
    EXPECT_EQ(Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")->string(),
              "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(Uuid::parse("E621E1F8C36C495A93FC0C247A3E6E5F"));
    EXPECT_FALSE(Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5G"));
    EXPECT_EQ(Json(a).get<Uuid>(), a);
    EXPECT_FALSE(JsonValue::as<Uuid>(Json(12)));
}

TEST(JsonValue, NumbersAreReadStrictly) {
    EXPECT_EQ(JsonValue::as<std::int64_t>(Json(5)), 5);
    // A float with a whole value counts as an integer; 5.5 would lose its fraction and is refused.
    EXPECT_EQ(JsonValue::as<std::int64_t>(Json(5.0)), 5);
    EXPECT_FALSE(JsonValue::as<std::int64_t>(Json(5.5)));
    EXPECT_FALSE(JsonValue::as<std::int64_t>(Json("5")));
    EXPECT_FALSE(JsonValue::as<std::int64_t>(Json(true)));
    EXPECT_FALSE(JsonValue::as<std::uint64_t>(Json(-1)));
    EXPECT_EQ(JsonValue::as<std::uint64_t>(Json::parse("18446744073709551615")),
              18'446'744'073'709'551'615ull);
    // 2^64 - 1 fits only the unsigned type, so the signed read refuses it instead of wrapping to
    // -1.
    EXPECT_FALSE(JsonValue::as<std::int64_t>(Json::parse("18446744073709551615")));
    EXPECT_FALSE(JsonValue::as<int>(Json(std::int64_t{1} << 40)));
    EXPECT_FALSE(JsonValue::as<bool>(Json(1)));
    // A null field and a value that is no object both read as absent.
    EXPECT_FALSE(jsonField<std::string>(Json::parse(R"({"a":null})"), "a"));
    EXPECT_FALSE(jsonField<std::string>(Json::array(), "a"));
    EXPECT_THROW((void)jsonRequire<std::string>(Json::object(), "a"), DecodeError);
}
