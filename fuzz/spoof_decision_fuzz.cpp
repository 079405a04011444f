// Feeds arbitrary bytes as a run of heard ARP frames (each 42 bytes, then one byte of time
// step and one of probe answer) to the spoofing decision, as a forger on the segment could
// send them: it may not read out of bounds; every suspicion names a claimed address and two
// different MACs, neither a redundancy MAC, the second not allowed for the address, and only
// a claim on the own address goes without a probe.
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "net/spoof_decision.h"

namespace {

using namespace halvera;
using fuzz::Check;

constexpr std::size_t STEP = 44;
const Ipv4 OWN = MakeIp(198, 18, 7, 10);
const MacAddress OWN_MAC{0x02, 0x48, 0x4C, 0x00, 0x00, 0x0A};
const AllowedPair ALLOWED{MakeIp(198, 18, 7, 30), {0x02, 0x48, 0x4C, 0x00, 0x00, 0x1E}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Addresses whose last byte is below 64 are listed with a MAC of that last byte.
    SpoofDecision decision([](Ipv4 address) -> std::optional<ListedNode> {
        const std::uint8_t last = static_cast<std::uint8_t>(HostOrder(address) & 0xFF);
        if ((HostOrder(address) >> 8) != 0xC61207 || last >= 64) {
            return std::nullopt;
        }
        return ListedNode{{0x02, 0x48, 0x4C, 0x00, 0x00, last}, last % 2 == 0};
    });
    decision.SetFacts({OWN, OWN_MAC, MakeIp(255, 255, 255, 0), MakeIp(198, 18, 7, 1)});
    decision.SetAllowList({ALLOWED});
    std::int64_t now = 0;
    for (std::size_t at = 0; at + STEP <= size; at += STEP) {
        const std::span<const std::uint8_t> step(data + at, STEP);
        now += static_cast<std::int64_t>(step[42]) * 100'000;
        const auto frame = ParseHeardArp(step.first(42), now);
        if (!frame) {
            continue;
        }
        for (const SpoofSuspicion& s : decision.Hear(*frame)) {
            Check(s.address != 0 && s.listedMac != s.claimMac);
            Check(!IsFhrpVirtualMac(s.listedMac) && !IsFhrpVirtualMac(s.claimMac));
            Check(!(s.address == ALLOWED.address && s.claimMac == ALLOWED.mac));
            Check(s.NeedsProbe() == (s.address != OWN));
            decision.Confirm(s, (step[43] & 1) != 0);
        }
    }
    return 0;
}
