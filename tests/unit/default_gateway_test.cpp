#include "net/default_gateway.h"

#include <gtest/gtest.h>

#include <string>

#include "support/file_bytes.h"
#include "support/temp_program_folder.h"

namespace halvera {
namespace {

// The header and routes as Linux prints them: the address fields are the address's four
// bytes as a number of this machine, so 192.0.2.1 reads 010200C0 on a little-endian host.
const std::string HEADER =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT    "
    "                                                   \n";

std::string Route(const char* iface, Ipv4 destination, Ipv4 gateway, const char* flags, int metric,
                  Ipv4 mask) {
    char line[160];
    std::snprintf(line, sizeof line, "%s\t%08X\t%08X\t%s\t0\t0\t%d\t%08X\t0\t0\t0        \n", iface,
                  destination, gateway, flags, metric, mask);
    return line;
}

TEST(DefaultGatewayOf, FindsTheDefaultRouteOfTheChosenInterface) {
    const Ipv4 gw1 = MakeIp(198, 18, 7, 1);
    const Ipv4 gw2 = MakeIp(198, 18, 7, 2);
    const Ipv4 other = MakeIp(10, 0, 0, 1);
    const Ipv4 net = MakeIp(198, 18, 7, 0);
    const Ipv4 mask24 = MakeIp(255, 255, 255, 0);
    struct Case {
        const char* name;
        std::string table;
        std::optional<Ipv4> expected;
    };
    const Case cases[] = {
        {"one default route",
         HEADER + Route("veth0", 0, gw1, "0003", 0, 0) + Route("veth0", net, 0, "0001", 0, mask24),
         gw1},
        {"another interface's default route is not the adapter's",
         HEADER + Route("eth0", 0, other, "0003", 0, 0) + Route("veth0", 0, gw1, "0003", 100, 0),
         gw1},
        {"the lowest metric wins",
         HEADER + Route("veth0", 0, gw1, "0003", 200, 0) + Route("veth0", 0, gw2, "0003", 100, 0) +
             Route("veth0", 0, other, "0003", 100, 0),
         gw2},
        {"no default route", HEADER + Route("veth0", net, 0, "0001", 0, mask24), std::nullopt},
        {"a route that is down", HEADER + Route("veth0", 0, gw1, "0002", 0, 0), std::nullopt},
        {"a default route without gateway", HEADER + Route("veth0", 0, 0, "0001", 0, 0),
         std::nullopt},
        {"a host route through a gateway is no default route",
         HEADER + Route("veth0", MakeIp(203, 0, 113, 9), gw1, "0007", 0, IP_NONE), std::nullopt},
        {"an interface whose name only begins alike",
         HEADER + Route("veth00", 0, gw1, "0003", 0, 0), std::nullopt},
        {"no header: the first line is never a route", Route("veth0", 0, gw1, "0003", 0, 0),
         std::nullopt},
        {"empty", "", std::nullopt},
        {"damaged lines are skipped",
         HEADER + "veth0\t00000000\n" + "veth0\t0000000\t010712C6\t0003\t0\t0\t0\t00000000\n" +
             "veth0\t00000000\t010712C6x\t0003\t0\t0\t0\t00000000\n" +
             "veth0\t00000000\t010712C6\t0003\t0\t0\t-1\t00000000\n" +
             "veth0\t00000000\t010712C6\tzz\t0\t0\t0\t00000000\n" + std::string(10000, 'v') + "\n" +
             Route("veth0", 0, gw2, "0003", 5, 0),
         gw2},
        {"a last line without its end", HEADER + Route("veth0", 0, gw1, "0003", 0, 0).substr(0, 43),
         gw1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultGatewayOf(c.table, "veth0"), c.expected) << c.name;
    }
}

TEST(ReadDefaultGateway, ReadsTheTableFileAndNothingWhenItIsMissing) {
    test::TempProgramFolder folder;
    const auto table = folder.Path() / "route";
    test::WriteBytes(table, HEADER + Route("veth0", 0, MakeIp(198, 18, 7, 1), "0003", 0, 0));
    EXPECT_EQ(ReadDefaultGateway("veth0", table), MakeIp(198, 18, 7, 1));
    EXPECT_EQ(ReadDefaultGateway("veth0", folder.Path() / "missing"), std::nullopt);
}

}  // namespace
}  // namespace halvera
