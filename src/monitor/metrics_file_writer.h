#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/atomic_replace.h"

namespace halvera {

// Writes the metrics to a file for node_exporter's textfile collector: after each run, and
// otherwise at most once an interval, each time replacing the whole file so the collector
// never reads half of it.
class MetricsFileWriter {
  public:
    using Clock = std::chrono::steady_clock;

    explicit MetricsFileWriter(std::filesystem::path path,
                               std::chrono::seconds interval = std::chrono::seconds(10));

    // Whether a write is due: none yet, a run ended since the last (runsEnded differs), or
    // the interval has passed.
    bool Due(Clock::time_point now, std::uint64_t runsEnded) const;
    // Replaces the file by the text; the write counts as done even when it failed, so a full
    // disk is tried again an interval later, not every second.
    ReplaceResult Write(std::string_view text, Clock::time_point now, std::uint64_t runsEnded);

    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
    std::chrono::seconds m_interval;
    std::optional<Clock::time_point> m_lastWrite;
    std::uint64_t m_runsEnded = 0;
};

}  // namespace halvera
