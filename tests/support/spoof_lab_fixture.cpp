#include "support/spoof_lab_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "net/arp_confirm_probe.h"
#include "net/heard_arp.h"
#include "net/probe_frame.h"
#include "support/lab_mac.h"
#include "support/lab_packet_driver.h"

namespace halvera::test {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool Watched::Heard(Ipv4 address, const MacAddress& mac) const {
    return std::find(claims.begin(), claims.end(), std::pair{address, mac}) != claims.end();
}

void SpoofLabFixture::SetUp() {
    OwnAdapterLabFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    for (const auto& host : Lab::Get().Hosts({"normal", "sniffing", "partial"})) {
        m_labNodes.push_back({host.address, {LabMac(host.mac), true}});
    }
}

ListedNodeLookup SpoofLabFixture::LabNodeList(std::vector<Ipv4> without) const {
    return [nodes = m_labNodes, without](Ipv4 address) -> std::optional<ListedNode> {
        for (const auto& [listed, node] : nodes) {
            if (listed == address &&
                std::find(without.begin(), without.end(), address) == without.end()) {
                return node;
            }
        }
        return std::nullopt;
    };
}

Watched SpoofLabFixture::Watch(SpoofDecision& decision, double seconds, const MacAddress& claimant,
                               Ipv4 gateway, Ipv4 ask, bool untilEvent) {
    decision.SetFacts({m_local.ownAddress, m_local.ownMac, m_local.subnetMask, gateway});
    std::unique_ptr<PacketDriver> capture = LabPacketDriver();
    PacketAttempt probe{m_driver, m_log, m_prompt, m_adpnum, 100};
    Watched watched;
    std::int64_t firstClaim = 0;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!(untilEvent && watched.event) && Clock::now() < deadline) {
        std::vector<HeardArp> heard;
        EXPECT_TRUE(capture->Open(m_adpnum));
        EXPECT_TRUE(capture->PrepareRead());
        if (ask != 0) {
            ProbeFrame request = BuildProbeFrame(PROBE_PRESENCE, m_local);
            SetProbeTarget(request, ask);
            EXPECT_TRUE(capture->Send(request));
            ask = 0;
        }
        for (int step = 0; step < 10; ++step) {
            SleepFor(std::chrono::milliseconds(20));
            capture->ReadCaptured([&](std::span<const std::uint8_t> frame) {
                if (auto arp = ParseHeardArp(frame, NowMicros())) {
                    heard.push_back(*arp);
                }
            });
        }
        capture->Close();
        for (const HeardArp& frame : heard) {
            if (frame.ClaimsAddress()) {
                watched.claims.emplace_back(frame.senderAddress, frame.senderMac);
            }
            // The claimant's own address names no one else's.
            if (firstClaim == 0 && frame.senderMac == claimant && frame.ClaimsAddress() &&
                LabNodeList()(frame.senderAddress)) {
                firstClaim = frame.capturedMicros;
            }
            for (const SpoofSuspicion& s : decision.Hear(frame)) {
                bool answered = true;
                if (s.NeedsProbe()) {
                    ++watched.probes;
                    answered = ProbeListedMac(probe, m_local, s.address, s.listedMac) ==
                               ConfirmAnswer::ANSWERED;
                }
                if (decision.Confirm(s, answered) && !watched.event) {
                    watched.event = s;
                    if (firstClaim == 0) {
                        firstClaim = frame.capturedMicros;
                    }
                    watched.secondsAfterFirstClaim =
                        static_cast<double>(NowMicros() - firstClaim) / 1e6;
                }
            }
        }
    }
    capture->Release();
    return watched;
}

void SpoofLabFixture::Report(const char* what, const Watched& watched) {
    std::printf("%s: event %.3f s after the first forged frame heard, %d probe(s)\n", what,
                watched.secondsAfterFirstClaim, watched.probes);
}

}  // namespace halvera::test
