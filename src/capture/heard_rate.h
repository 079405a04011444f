#pragma once

#include <cstddef>
#include <cstdint>

namespace halvera {

// The per-second bound of listening: at most `limit` frames of any one second of capture
// time pass; the others are counted as dropped.
class HeardRate {
  public:
    explicit HeardRate(std::size_t limit) : m_limit(limit) {}

    // Whether a frame captured at this time passes.
    bool Pass(std::int64_t capturedMicros);
    // The frames refused since the last call.
    std::uint32_t TakeDropped();

  private:
    std::size_t m_limit;
    std::int64_t m_second = -1;
    std::size_t m_passed = 0;
    std::uint32_t m_dropped = 0;
};

}  // namespace halvera
