#include "monitor/metrics_file_writer.h"

namespace halvera {

MetricsFileWriter::MetricsFileWriter(std::filesystem::path path, std::chrono::seconds interval)
    : m_path(std::move(path)), m_interval(interval) {}

bool MetricsFileWriter::Due(Clock::time_point now, std::uint64_t runsEnded) const {
    return !m_lastWrite || runsEnded != m_runsEnded || now - *m_lastWrite >= m_interval;
}

ReplaceResult MetricsFileWriter::Write(std::string_view text, Clock::time_point now,
                                       std::uint64_t runsEnded) {
    m_lastWrite = now;
    m_runsEnded = runsEnded;
    // node_exporter reads it as a user of its own.
    return ReplaceFileContent(m_path, text, 0644);
}

}  // namespace halvera
