#include "capture/heard_rate.h"

#include <limits>

namespace halvera {

bool HeardRate::Pass(std::int64_t capturedMicros) {
    const std::int64_t second = capturedMicros / 1000000;
    if (second != m_second) {
        m_second = second;
        m_passed = 0;
    }
    if (m_passed < m_limit) {
        ++m_passed;
        return true;
    }
    if (m_dropped < std::numeric_limits<std::uint32_t>::max()) {
        ++m_dropped;
    }
    return false;
}

std::uint32_t HeardRate::TakeDropped() {
    const std::uint32_t dropped = m_dropped;
    m_dropped = 0;
    return dropped;
}

}  // namespace halvera
