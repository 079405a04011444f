#include "net/watch_rules.h"

#include <algorithm>

#include "net/node_identification.h"

namespace halvera {
namespace {

bool InRanges(Ipv4 ip, std::span<const IpRange> ranges) {
    const std::uint32_t value = HostOrder(ip);
    return std::any_of(ranges.begin(), ranges.end(), [&](const IpRange& range) {
        return HostOrder(range.start) <= value && value <= HostOrder(range.end);
    });
}

// The first and last addresses of a byte are never searched, as the range search skips them.
bool IsSearchedByte(Ipv4 ip) {
    const std::uint32_t last = HostOrder(ip) & 0xFF;
    return last != 0 && last != 255;
}

}  // namespace

WatchStep WatchRules::Decide(const HeardArp& heard, const WatchScope& scope,
                             std::span<const NodeEntry> listed) {
    const LocalAdapterInfo& local = scope.local;
    const Ipv4 ip = heard.senderAddress;
    if (!heard.ClaimsAddress() || heard.senderMac == local.ownMac || ip == local.ownAddress ||
        local.ownAddress == 0) {
        return WatchStep::None;
    }
    if (listed.empty()) {
        if (IsOutsideSubnet(ip, local.ownAddress, local.subnetMask) ||
            !InRanges(ip, scope.searchRanges) || !IsSearchedByte(ip)) {
            return WatchStep::None;
        }
        return TakeProbe(ip, heard.capturedMicros) ? WatchStep::Search : WatchStep::None;
    }
    // Nodes the user no longer monitors are left alone.
    if (std::none_of(listed.begin(), listed.end(),
                     [](const NodeEntry& node) { return node.monitored; })) {
        return WatchStep::None;
    }
    const auto same = std::find_if(listed.begin(), listed.end(), [&](const NodeEntry& node) {
        return node.mac == heard.senderMac;
    });
    if (same != listed.end() && same->mark != NodeMark::Down) {
        m_heard[ip] = heard.capturedMicros;
        return WatchStep::None;
    }
    return TakeProbe(ip, heard.capturedMicros) ? WatchStep::Refresh : WatchStep::None;
}

std::optional<std::int64_t> WatchRules::LastHeard(Ipv4 ip) const {
    const auto found = m_heard.find(ip);
    if (found == m_heard.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<Ipv4> WatchRules::TakeDue(std::int64_t nowMicros) {
    std::vector<Ipv4> due;
    for (auto at = m_deferred.begin(); at != m_deferred.end();) {
        // A clock set back counts as the interval passed.
        if (nowMicros >= at->second || nowMicros + m_interval < at->second) {
            due.push_back(at->first);
            m_probed[at->first] = nowMicros;
            at = m_deferred.erase(at);
        } else {
            ++at;
        }
    }
    return due;
}

bool WatchRules::TakeProbe(Ipv4 ip, std::int64_t now) {
    const auto [at, fresh] = m_probed.try_emplace(ip, now);
    // A clock set back counts as the interval passed.
    if (!fresh && now >= at->second && now - at->second < m_interval) {
        m_deferred.try_emplace(ip, at->second + m_interval);
        return false;
    }
    m_deferred.erase(ip);
    at->second = now;
    return true;
}

}  // namespace halvera
