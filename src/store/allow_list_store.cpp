#include "store/allow_list_store.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "base/atomic_replace.h"
#include "base/program_folder.h"
#include "base/text_codec.h"
#include "base/text_file.h"

namespace halvera {
namespace {

// Far beyond any allow-list a segment needs (some 30 bytes a pair); a larger file is not read
// into memory.
constexpr std::uintmax_t ALLOW_FILE_LIMIT = 16u << 20;

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<Ipv4> ReadHostAddress(std::string_view text) {
    const std::string copy(TrimBlanks(text));
    in_addr address{};
    // A NUL inside a hand-edited line would end the text early for inet_pton.
    if (copy.find('\0') != std::string::npos || inet_pton(AF_INET, copy.c_str(), &address) != 1) {
        return std::nullopt;
    }
    const std::uint32_t value = HostOrder(address.s_addr);
    const std::uint32_t first = value >> 24;
    if (value == 0 || value == 0xFFFFFFFFu || first == 127 || first >= 224) {
        return std::nullopt;
    }
    return address.s_addr;
}

// "00-11-22-AA-BB-CC" or with ":" (one separator throughout), any letter case.
std::optional<MacAddress> ReadStationMac(std::string_view text) {
    text = TrimBlanks(text);
    if (text.size() != 17) {
        return std::nullopt;
    }
    const char separator = text[2];
    if (separator != '-' && separator != ':') {
        return std::nullopt;
    }
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const int high = HexValue(text[i * 3]);
        const int low = HexValue(text[i * 3 + 1]);
        if (high < 0 || low < 0 || (i + 1 < mac.size() && text[i * 3 + 2] != separator)) {
            return std::nullopt;
        }
        mac[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    if (IsZeroMac(mac) || (mac[0] & 0x01) != 0) {
        return std::nullopt;
    }
    return mac;
}

std::optional<AllowedPair> ReadPairLine(std::string_view line) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const auto address = ReadHostAddress(line.substr(0, comma));
    const auto mac = ReadStationMac(line.substr(comma + 1));
    if (!address || !mac) {
        return std::nullopt;
    }
    return AllowedPair{*address, *mac};
}

bool IsNote(std::string_view line) {
    const std::string_view text = TrimBlanks(line);
    return text.empty() || text.front() == '#';
}

std::string PairLine(const AllowedPair& pair) {
    return FormatIp(pair.address) + "," + FormatMac(pair.mac);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The file's lines without their ends. Nothing when the file is missing; false when it could
// not be read (or is too large to be an allow-list).
bool ReadLines(const std::filesystem::path& path, std::vector<std::string>& lines) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return errno == ENOENT;
    }
    std::string content;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
        content.append(buffer, got);
        if (content.size() > ALLOW_FILE_LIMIT) {
            return false;
        }
    }
    if (std::ferror(file.get()) != 0) {
        return false;
    }
    for (std::string_view rest = content; !rest.empty();) {
        lines.emplace_back(TakeLine(rest));
    }
    return true;
}

AllowListChange Failed() {
    return {AllowListChange::FAILED, Sjis("ArpAllowDB Access Error。")};
}

}  // namespace

std::string CheckAllowedPairText(std::string_view addressText, std::string_view macText,
                                 AllowedPair& pair) {
    const auto address = ReadHostAddress(addressText);
    if (!address) {
        return Sjis("IPアドレスが不正です。");
    }
    const auto mac = ReadStationMac(macText);
    if (!mac) {
        return Sjis("MACアドレスが不正です。");
    }
    pair = {*address, *mac};
    return {};
}

std::filesystem::path AllowListStore::Path() {
    return DbFolder() / "ArpAllowDB.na";
}

AllowListRead AllowListStore::Read() const {
    AllowListRead read;
    std::vector<std::string> lines;
    read.readable = ReadLines(Path(), lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (IsNote(lines[i])) {
            continue;
        }
        const auto pair = ReadPairLine(lines[i]);
        if (!pair) {
            read.skippedLines.push_back(static_cast<int>(i + 1));
        } else if (std::find(read.pairs.begin(), read.pairs.end(), *pair) == read.pairs.end()) {
            read.pairs.push_back(*pair);
        }
    }
    return read;
}

AllowListChange AllowListStore::Add(const AllowedPair& pair) {
    const AllowListRead read = Read();
    if (!read.readable) {
        return Failed();
    }
    if (std::find(read.pairs.begin(), read.pairs.end(), pair) != read.pairs.end()) {
        return {AllowListChange::REFUSED, Sjis("登録済みのIPアドレスとMACアドレスの組です。")};
    }
    std::vector<AllowedPair> pairs = read.pairs;
    pairs.push_back(pair);
    return Replace(pairs);
}

AllowListChange AllowListStore::Delete(const AllowedPair& pair) {
    const AllowListRead read = Read();
    if (!read.readable) {
        return Failed();
    }
    std::vector<AllowedPair> pairs = read.pairs;
    const auto found = std::find(pairs.begin(), pairs.end(), pair);
    if (found == pairs.end()) {
        return {AllowListChange::REFUSED,
                Sjis("登録されていないIPアドレスとMACアドレスの組です。")};
    }
    pairs.erase(found);
    return Replace(pairs);
}

AllowListChange AllowListStore::Replace(const std::vector<AllowedPair>& pairs) {
    std::vector<std::string> lines;
    if (!ReadLines(Path(), lines)) {
        return Failed();
    }
    std::vector<AllowedPair> written;
    std::string content;
    auto keep = [&](std::string_view line) {
        content.append(line);
        content += "\r\n";
    };
    for (const std::string& line : lines) {
        const auto pair = IsNote(line) ? std::nullopt : ReadPairLine(line);
        if (!pair) {
            keep(line);
            continue;
        }
        const bool wanted = std::find(pairs.begin(), pairs.end(), *pair) != pairs.end();
        const bool done = std::find(written.begin(), written.end(), *pair) != written.end();
        if (wanted && !done) {
            keep(line);
            written.push_back(*pair);
        }
    }
    for (const AllowedPair& pair : pairs) {
        if (std::find(written.begin(), written.end(), pair) == written.end()) {
            keep(PairLine(pair));
            written.push_back(pair);
        }
    }
    std::error_code ignored;
    std::filesystem::create_directories(DbFolder(), ignored);
    return ReplaceFileContent(Path(), content).Replaced() ? AllowListChange{} : Failed();
}

}  // namespace halvera
