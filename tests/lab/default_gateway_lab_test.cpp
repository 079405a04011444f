#include "net/default_gateway.h"

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/lab_fixture.h"

namespace halvera {
namespace {

using test::Lab;
using test::RunProgram;

using DefaultGatewayLab = test::LabFixture;

// The own host's table as the kernel keeps it, read from the thread that entered the own
// host: no default route at first, then the one this test adds (and removes again).
TEST_F(DefaultGatewayLab, TheOwnHostsDefaultRouteIsReadFromItsOwnTable) {
    const auto gateway = Lab::Get().Hosts("normal").at(0);
    const std::string own = Lab::Get().Own().nameSpace;
    EXPECT_EQ(ReadDefaultGateway("eth0"), std::nullopt);
    ASSERT_EQ(RunProgram({"ip", "-n", own, "route", "add", "default", "via",
                          FormatIp(gateway.address), "dev", "eth0"}),
              0);
    EXPECT_EQ(ReadDefaultGateway("eth0"), gateway.address);
    EXPECT_EQ(ReadDefaultGateway("side0"), std::nullopt);
    EXPECT_EQ(RunProgram({"ip", "-n", own, "route", "del", "default"}), 0);
    EXPECT_EQ(ReadDefaultGateway("eth0"), std::nullopt);
}

}  // namespace
}  // namespace halvera
