#include "net/spoof_decision.h"

#include <algorithm>

namespace halvera {
namespace {

std::uint64_t KeyOf(const MacAddress& mac) {
    std::uint64_t key = 0;
    for (std::uint8_t byte : mac) {
        key = key << 8 | byte;
    }
    return key;
}

MacAddress MacOf(std::uint64_t key) {
    MacAddress mac{};
    for (std::size_t i = mac.size(); i-- > 0;) {
        mac[i] = static_cast<std::uint8_t>(key & 0xFF);
        key >>= 8;
    }
    return mac;
}

bool IsBroadcast(const MacAddress& mac) {
    return std::all_of(mac.begin(), mac.end(), [](std::uint8_t byte) { return byte == 0xFF; });
}

// The addresses a MAC claims that other live MACs hold: this many make it a suspect by itself.
constexpr std::size_t MANY_ADDRESSES = 3;

}  // namespace

bool IsFhrpVirtualMac(const MacAddress& mac) {
    const bool vrrp =
        mac[0] == 0x00 && mac[1] == 0x00 && mac[2] == 0x5E && mac[3] == 0x00 && mac[4] == 0x01;
    const bool hsrp1 =
        mac[0] == 0x00 && mac[1] == 0x00 && mac[2] == 0x0C && mac[3] == 0x07 && mac[4] == 0xAC;
    const bool hsrp2 = mac[0] == 0x00 && mac[1] == 0x00 && mac[2] == 0x0C && mac[3] == 0x9F &&
                       (mac[4] & 0xF0) == 0xF0;
    const bool glbp = mac[0] == 0x00 && mac[1] == 0x07 && mac[2] == 0xB4;
    return vrrp || hsrp1 || hsrp2 || glbp;
}

NodeRecord SpoofEventRecord(const SpoofSuspicion& suspicion, NodeRecord listed) {
    listed.ip = suspicion.address;
    listed.mac = suspicion.listedMac;
    listed.claimMac = suspicion.claimMac;
    listed.claimSignal = suspicion.signal;
    return listed;
}

SpoofDecision::SpoofDecision(ListedNodeLookup listed, SpoofTiming timing)
    : m_listed(std::move(listed)), m_timing(timing) {
    if (!m_listed) {
        m_listed = [](Ipv4) { return std::optional<ListedNode>(); };
    }
}

void SpoofDecision::SetFacts(const SpoofFacts& facts) {
    m_facts = facts;
}

void SpoofDecision::SetAllowList(const std::vector<AllowedPair>& pairs) {
    m_allowed.clear();
    for (const AllowedPair& pair : pairs) {
        m_allowed.emplace(pair.address, KeyOf(pair.mac));
    }
}

std::vector<SpoofSuspicion> SpoofDecision::Hear(const HeardArp& frame) {
    m_now = std::max(m_now, frame.capturedMicros);
    Prune();
    std::vector<SpoofSuspicion> out;
    if (frame.operation == HeardArp::REQUEST) {
        HearRequest(frame);
    } else if (auto conflict = HearReply(frame)) {
        // Two answers to one request are the stronger evidence: they name the pair first.
        out.push_back(*conflict);
    }
    if (frame.ClaimsAddress()) {
        HearClaim(frame.senderAddress, KeyOf(frame.senderMac), out);
    }
    return out;
}

bool SpoofDecision::Confirm(const SpoofSuspicion& suspicion, bool listedAnswered) {
    const MacKey claim = KeyOf(suspicion.claimMac);
    const auto found = m_pairs.find({suspicion.address, KeyOf(suspicion.listedMac), claim});
    if (found == m_pairs.end() || found->second.state != PairState::PENDING) {
        return false;
    }
    Pair& pair = found->second;
    if (listedAnswered) {
        pair.state = PairState::RAISED;
        pair.lastClaim = std::max(pair.lastClaim, suspicion.heardMicros);
        return true;
    }
    // The old MAC fell silent: a card swap, a replaced router or a fail-over. The second MAC
    // holds the address from now on; a listed node follows when the watch updates the list.
    pair.state = PairState::DISMISSED;
    pair.since = m_now;
    if (suspicion.address != m_facts.ownAddress && !m_listed(suspicion.address)) {
        m_holders[suspicion.address] = {claim, m_now};
    }
    if (auto claims = m_foreignClaims.find(claim); claims != m_foreignClaims.end()) {
        claims->second.erase(suspicion.address);
    }
    return false;
}

void SpoofDecision::HearRequest(const HeardArp& frame) {
    if (!IsBroadcast(frame.ethernetDestination) || frame.IsAnnouncement()) {
        return;
    }
    m_requests[frame.targetAddress] = {m_now, {}};
}

std::optional<SpoofSuspicion> SpoofDecision::HearReply(const HeardArp& frame) {
    const auto found = m_requests.find(frame.senderAddress);
    if (found == m_requests.end() || m_now - found->second.asked > m_timing.answerWindow) {
        return std::nullopt;
    }
    std::vector<MacKey>& repliers = found->second.repliers;
    const MacKey mac = KeyOf(frame.senderMac);
    if (std::find(repliers.begin(), repliers.end(), mac) != repliers.end()) {
        return std::nullopt;
    }
    repliers.push_back(mac);
    if (repliers.size() != 2) {
        return std::nullopt;
    }
    const Ipv4 address = frame.senderAddress;
    MacKey holder = repliers[0];
    MacKey claim = repliers[1];
    const auto listed = address == m_facts.ownAddress ? KeyOf(m_facts.ownMac) : HolderOf(address);
    // The MAC the list (or the workstation) knows for the address is the one that answers
    // rightly; an allow-list pair's MAC is never the suspect when the other one can be.
    if ((listed && *listed == claim) || (Allowed(address, claim) && !Allowed(address, holder))) {
        std::swap(holder, claim);
    }
    const SpoofSignal signal =
        address == m_facts.ownAddress ? SpoofSignal::OWN_ADDRESS : SpoofSignal::CONFLICT;
    return Consider(signal, address, holder, claim);
}

void SpoofDecision::HearClaim(Ipv4 address, MacKey claim, std::vector<SpoofSuspicion>& out) {
    auto add = [&out](std::optional<SpoofSuspicion> suspicion) {
        if (suspicion) {
            out.push_back(*suspicion);
        }
    };
    if (address == m_facts.ownAddress) {
        const MacKey own = KeyOf(m_facts.ownMac);
        if (claim != own) {
            add(Consider(SpoofSignal::OWN_ADDRESS, address, own, claim));
        }
        return;
    }
    const std::optional<ListedNode> listed = m_listed(address);
    const std::optional<MacKey> holder = HolderOf(address);
    if (!holder) {
        if (Learns(address)) {
            m_holders[address] = {claim, m_now};
        }
        return;
    }
    if (*holder == claim) {
        if (!listed) {
            m_holders[address].heard = m_now;
        }
        return;
    }
    const bool holderLive = listed ? listed->up : true;  // a learned holder is live by HolderOf
    auto& claimed = m_foreignClaims[claim];
    if (holderLive) {
        claimed[address] = m_now;
    }
    if (address == m_facts.gateway) {
        add(Consider(SpoofSignal::GATEWAY, address, *holder, claim));
    } else if (claimed.size() >= MANY_ADDRESSES) {
        for (const auto& [other, heard] : claimed) {
            if (const auto otherHolder = HolderOf(other); otherHolder && *otherHolder != claim) {
                add(Consider(SpoofSignal::MANY_ADDRESSES, other, *otherHolder, claim));
            }
        }
    } else if (listed) {
        add(Consider(SpoofSignal::SECOND_MAC, address, *holder, claim));
    }
    if (claimed.empty()) {
        m_foreignClaims.erase(claim);
    }
}

std::optional<SpoofSuspicion> SpoofDecision::Consider(SpoofSignal signal, Ipv4 address,
                                                      MacKey listed, MacKey claim) {
    if (Allowed(address, claim) || IsFhrpVirtualMac(MacOf(listed)) ||
        IsFhrpVirtualMac(MacOf(claim))) {
        return std::nullopt;
    }
    const auto key = std::make_tuple(address, listed, claim);
    if (const auto found = m_pairs.find(key); found != m_pairs.end()) {
        Pair& pair = found->second;
        switch (pair.state) {
            case PairState::PENDING:
                if (m_now - pair.since < m_timing.recheck) {
                    pair.lastClaim = m_now;
                    return std::nullopt;
                }
                break;
            case PairState::RAISED:
                if (m_now - pair.lastClaim <= m_timing.quiet) {
                    pair.lastClaim = m_now;
                    return std::nullopt;
                }
                break;
            case PairState::DISMISSED:
                if (m_now - pair.since < m_timing.recheck) {
                    return std::nullopt;
                }
                break;
        }
    }
    const auto last = m_lastSuspected.find(address);
    if (last != m_lastSuspected.end() && m_now - last->second < m_timing.recheck) {
        return std::nullopt;
    }
    m_lastSuspected[address] = m_now;
    m_pairs[key] = {PairState::PENDING, m_now, m_now};
    return SpoofSuspicion{signal, address, MacOf(listed), MacOf(claim), m_now};
}

std::optional<SpoofDecision::MacKey> SpoofDecision::HolderOf(Ipv4 address) {
    if (const auto listed = m_listed(address)) {
        return KeyOf(listed->mac);
    }
    const auto found = m_holders.find(address);
    if (found == m_holders.end() || m_now - found->second.heard > m_timing.live) {
        return std::nullopt;
    }
    return found->second.mac;
}

bool SpoofDecision::Learns(Ipv4 address) const {
    return (address & m_facts.netmask) == (m_facts.ownAddress & m_facts.netmask);
}

bool SpoofDecision::Allowed(Ipv4 address, MacKey mac) const {
    return m_allowed.count({address, mac}) != 0;
}

// Forgets what has run out, about once a second of capture time, so a flood of frames from
// made-up addresses and MACs holds no more than the last few minutes of them.
void SpoofDecision::Prune() {
    if (m_now - m_lastPrune < 1'000'000) {
        return;
    }
    m_lastPrune = m_now;
    std::erase_if(m_requests, [this](const auto& entry) {
        return m_now - entry.second.asked > m_timing.answerWindow;
    });
    std::erase_if(m_holders,
                  [this](const auto& entry) { return m_now - entry.second.heard > m_timing.live; });
    for (auto& [mac, claims] : m_foreignClaims) {
        std::erase_if(claims,
                      [this](const auto& entry) { return m_now - entry.second > m_timing.live; });
    }
    std::erase_if(m_foreignClaims, [](const auto& entry) { return entry.second.empty(); });
    std::erase_if(m_lastSuspected,
                  [this](const auto& entry) { return m_now - entry.second >= m_timing.recheck; });
    std::erase_if(m_pairs, [this](const auto& entry) {
        const Pair& pair = entry.second;
        return pair.state == PairState::RAISED ? m_now - pair.lastClaim > m_timing.quiet
                                               : m_now - pair.since >= m_timing.recheck;
    });
}

}  // namespace halvera
