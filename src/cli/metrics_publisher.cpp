#include "cli/metrics_publisher.h"

#include "base/text_codec.h"
#include "cli/cli_options.h"
#include "monitor/metrics_text.h"

namespace halvera {
namespace {

constexpr std::string_view METRICS_TAG = "metricsd";

}  // namespace

MetricsPublisher::MetricsPublisher(const MonitorEngine& engine)
    : m_engine(engine), m_server([&engine] { return MetricsText(engine.TakeMetrics()); }) {}

std::string MetricsPublisher::Start(const CliOptions& options) {
    if (options.metricsFile) {
        m_file.emplace(*options.metricsFile);
    }
    if (options.metricsAddress) {
        return m_server.Start(*options.metricsAddress);
    }
    return {};
}

void MetricsPublisher::Tick(ErrorLog& errorLog) {
    if (m_file && m_file->Due(MetricsFileWriter::Clock::now(), m_engine.Counters().RunsEnded())) {
        WriteFile(errorLog);
    }
}

void MetricsPublisher::Stop(ErrorLog& errorLog) {
    m_server.Stop();
    if (m_file) {
        WriteFile(errorLog);
    }
}

void MetricsPublisher::WriteFile(ErrorLog& errorLog) {
    const std::uint64_t runsEnded = m_engine.Counters().RunsEnded();
    const ReplaceResult result = m_file->Write(MetricsText(m_engine.TakeMetrics()),
                                               MetricsFileWriter::Clock::now(), runsEnded);
    if (!result.Replaced() && !m_fileFailed) {
        errorLog.WriteErrorLog(
            METRICS_TAG, Utf8ToCp932Lossy("Metrics File Write Error: " + m_file->Path().string() +
                                          ": " + result.Describe()));
    }
    m_fileFailed = !result.Replaced();
}

}  // namespace halvera
