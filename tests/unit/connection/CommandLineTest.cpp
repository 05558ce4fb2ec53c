#include "connection/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ArgsCase {
    const char* name;
    std::vector<std::string_view> arguments;
    bool extended;
};

class ExtendedLayoutTest : public testing::TestWithParam<ArgsCase> {};

TEST_P(ExtendedLayoutTest, FirstArgumentAllInAnyCase) {
    EXPECT_EQ(q7::ExtendedLayoutRequested(GetParam().arguments), GetParam().extended);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtendedLayoutTest,
    testing::Values(ArgsCase{"Upper", {"q7trellon", "ALL"}, true},
                    ArgsCase{"Lower", {"q7trellon", "all"}, true},
                    ArgsCase{"Mixed", {"q7trellon", "All"}, true},
                    ArgsCase{"FollowedByMore", {"q7trellon", "aLL", "x"}, true},
                    ArgsCase{"Absent", {"q7trellon"}, false}, ArgsCase{"NoProgramName", {}, false},
                    ArgsCase{"OtherFirst", {"q7trellon", "-v", "ALL"}, false},
                    ArgsCase{"Prefix", {"q7trellon", "ALLX"}, false},
                    ArgsCase{"Shorter", {"q7trellon", "AL"}, false},
                    ArgsCase{"Empty", {"q7trellon", ""}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
