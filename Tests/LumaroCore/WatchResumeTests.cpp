/*
 * Checks that a WatchResume survives the way from JSON to the struct and back, and that reading
 * refuses JSON with a key missing or a volume that is not a string.
 */
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Watching/WatchResume.h"

#include <gtest/gtest.h>

using namespace lumaro;

TEST(WatchResume, JsonRoundTripAndAllKeysRequired) {
    const Json written = Json::parse(R"({"eventID": 18446744073709551615,
        "volumes": {"/home/me": "0B3E1C2A-1111-4A4A-8B8B-123456789ABC", "/media/me/Disk": "6A2F-11C4"},
        "at": "2026-12-17T10:00:00Z"})");
    const auto resume = written.get<WatchResume>();
    // The largest unsigned 64-bit value: passing through a signed or floating-point number would
    // change it.
    EXPECT_EQ(resume.eventID, 18'446'744'073'709'551'615ull);
    EXPECT_EQ(resume.volumes.at("/media/me/Disk"), "6A2F-11C4");
    EXPECT_EQ(Iso8601::format(resume.at), "2026-12-17T10:00:00Z");
    EXPECT_EQ(Json(resume), written);

    for (const char* key : {"eventID", "volumes", "at"}) {
        Json missing = written;
        missing.erase(key);
        EXPECT_FALSE(JsonValue::as<WatchResume>(missing)) << key;
    }
    Json badVolume = written;
    badVolume["volumes"]["/home/me"] = 7;
    EXPECT_FALSE(JsonValue::as<WatchResume>(badVolume));
}
