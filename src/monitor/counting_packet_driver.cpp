#include "monitor/counting_packet_driver.h"

namespace halvera {

bool CountingPacketDriver::Send(std::span<const std::uint8_t> frame) {
    const bool sent = m_driver->Send(frame);
    if (sent) {
        m_counters.CountFramesSent(1);
    }
    return sent;
}

int CountingPacketDriver::SendBatch(std::span<const std::uint8_t> frames, std::size_t frameSize,
                                    int framesPerSecond) {
    const int sent = m_driver->SendBatch(frames, frameSize, framesPerSecond);
    m_counters.CountFramesSent(sent);
    return sent;
}

}  // namespace halvera
