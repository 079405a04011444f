// Feeds arbitrary bytes as the ARP allow-list file (ArpAllowDB.na), which people edit by hand:
// the store may not read out of bounds; every pair read is a host address with a station's
// MAC; a rewrite with the same pairs reads back the same pairs and keeps every line that held
// none; adding a pair and deleting it again leaves the same list.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "store/allow_list_store.h"

namespace {

using namespace halvera;
using fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::FuzzFolder folder;
    folder.Enter();
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    fuzz::WriteBytes(AllowListStore::Path(), content);

    AllowListStore store;
    const AllowListRead read = store.Read();
    Check(read.readable);
    const std::size_t lines =
        static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1;
    Check(read.pairs.size() + read.skippedLines.size() <= lines);
    Check(std::is_sorted(read.skippedLines.begin(), read.skippedLines.end()));
    for (const AllowedPair& pair : read.pairs) {
        AllowedPair again;
        Check(CheckAllowedPairText(FormatIp(pair.address), FormatMac(pair.mac), again).empty());
        Check(again == pair);
        Check(std::count(read.pairs.begin(), read.pairs.end(), pair) == 1);
    }

    Check(store.Replace(read.pairs).outcome == AllowListChange::DONE);
    const AllowListRead rewritten = store.Read();
    Check(rewritten.pairs == read.pairs);
    Check(rewritten.skippedLines.size() == read.skippedLines.size());

    const AllowedPair added{MakeIp(198, 18, 7, 99), {0x02, 0x48, 0x4C, 0x00, 0x00, 0x63}};
    const bool listed = std::find(read.pairs.begin(), read.pairs.end(), added) != read.pairs.end();
    Check(store.Add(added).outcome == (listed ? AllowListChange::REFUSED : AllowListChange::DONE));
    if (!listed) {
        Check(store.Delete(added).outcome == AllowListChange::DONE);
        Check(store.Read().pairs == read.pairs);
    }
    return 0;
}
