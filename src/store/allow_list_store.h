#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/ip_address.h"

namespace halvera {

// One pair of the ARP allow-list: this MAC may claim this address without an ARP spoofing
// event (a proxy ARP router, a cluster address that moves between hosts).
struct AllowedPair {
    Ipv4 address = 0;
    MacAddress mac{};

    bool operator==(const AllowedPair&) const = default;
};

// The allow-list's checks of a typed pair, the same for the editor and halvera-cli: the
// address four dotted decimal parts naming a host (not 0.0.0.0, loopback, multicast or
// broadcast), the MAC six pairs of hexadecimal digits separated by "-" or ":" naming a
// station (not all zero, not a group address); blanks around either are allowed. The
// refusal in CP932, empty when accepted and pair filled.
std::string CheckAllowedPairText(std::string_view addressText, std::string_view macText,
                                 AllowedPair& pair);

// The allow-list as read from its file.
struct AllowListRead {
    bool readable = true;            // false when the file is there but could not be read
    std::vector<AllowedPair> pairs;  // in file order, each once
    std::vector<int> skippedLines;   // line numbers (from 1) that hold no pair
};

// How a change of the allow-list ended; the message (CP932) says why when it did not.
struct AllowListChange {
    enum Outcome { DONE, REFUSED, FAILED };
    Outcome outcome = DONE;
    std::string message;
};

// db/ArpAllowDB.na: one pair a line, "address,MAC" in CP932 with CR LF (LF read too), written
// by the event settings dialog and halvera-cli and open to editing by hand. Blank lines and
// lines starting with "#" are notes; any other line that holds no pair is skipped and stays
// in the file when the list is rewritten, so a typo is never lost by a later change. Each
// change replaces the file as a whole, so a reader never sees half of one.
class AllowListStore {
  public:
    static std::filesystem::path Path();

    AllowListRead Read() const;

    // Adds a pair at the end; refused when the list holds it already.
    AllowListChange Add(const AllowedPair& pair);
    // Removes a pair; refused when the list does not hold it.
    AllowListChange Delete(const AllowedPair& pair);
    // The list becomes these pairs: pairs no longer wanted leave, new ones are added at the
    // end, the notes and the skipped lines stay where they are.
    AllowListChange Replace(const std::vector<AllowedPair>& pairs);
};

}  // namespace halvera
