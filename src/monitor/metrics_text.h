#pragma once

#include <string>
#include <string_view>

#include "monitor/metrics_snapshot.h"

namespace halvera {

// The media type of MetricsText, as a scrape's answer names it.
inline constexpr std::string_view METRICS_CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

// The snapshot in Prometheus's text exposition format (UTF-8). Texts from the node list and
// the settings are CP932 and come from the network or the user: they are converted and
// escaped, so no name can end a label or add a line.
std::string MetricsText(const MetricsSnapshot& snapshot);

// A label value as the format writes it between its quotes: backslash, double quote and line
// feed escaped.
std::string EscapeLabelValue(std::string_view utf8);

}  // namespace halvera
