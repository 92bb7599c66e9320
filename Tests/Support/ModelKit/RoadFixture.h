#pragma once

#include "Support/ModelKit/ModelKit.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace lumaro::test {

// The number of the file at `path` (its identity as the model keys waiting files by it).
[[nodiscard]] std::uint64_t fileNumber(const std::string& path);

// A welcomed model of a temporary home whose routes are the built-ins and, first, .pdf files to
// Documents/Finance.
class RoadFixture : public testing::Test {
protected:
    // `pdfUses`: how often the .pdf route has been used already.
    explicit RoadFixture(std::int64_t pdfUses = 0);

    // Lands a file in Downloads and lets it settle into a waiting file; answers its number.
    std::uint64_t arrive(const std::string& name, std::string_view contents = "data");

    ModelKit kit;
    AppModel* model = nullptr;
    std::string finance;
    Uuid pdfRoute;
};

} // namespace lumaro::test
