#pragma once

#include <memory>

#include "capture/packet_driver.h"
#include "monitor/metrics_counters.h"

namespace halvera {

// The engine's packet driver with the frames it sends counted for the metrics.
class CountingPacketDriver : public PacketDriver {
  public:
    CountingPacketDriver(std::unique_ptr<PacketDriver> driver, MetricsCounters& counters)
        : m_driver(std::move(driver)), m_counters(counters) {}

    RawSocketCheck TryRawSocket() override { return m_driver->TryRawSocket(); }
    std::optional<std::vector<CaptureAdapter>> Adapters() override { return m_driver->Adapters(); }
    bool Open(int adapterIndex) override { return m_driver->Open(adapterIndex); }
    bool Send(std::span<const std::uint8_t> frame) override;
    int SendBatch(std::span<const std::uint8_t> frames, std::size_t frameSize,
                  int framesPerSecond) override;
    bool PrepareRead() override { return m_driver->PrepareRead(); }
    int ReadCaptured(const FrameVisitor& visit) override { return m_driver->ReadCaptured(visit); }
    void Close() override { m_driver->Close(); }
    void Release() override { m_driver->Release(); }
    std::optional<HeardFrames> Listen(int waitMs) override { return m_driver->Listen(waitMs); }

  private:
    std::unique_ptr<PacketDriver> m_driver;
    MetricsCounters& m_counters;
};

}  // namespace halvera
