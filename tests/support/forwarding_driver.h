#pragma once

#include "capture/packet_driver.h"

namespace halvera::test {

// A packet driver that hands every call to one the test owns, so that a driver an engine
// makes and destroys by itself (the watch's) can be scripted and read by the test.
class ForwardingDriver final : public PacketDriver {
  public:
    explicit ForwardingDriver(PacketDriver& real) : m_real(real) {}

    RawSocketCheck TryRawSocket() override { return m_real.TryRawSocket(); }
    std::optional<std::vector<CaptureAdapter>> Adapters() override { return m_real.Adapters(); }
    bool Open(int adapterIndex) override { return m_real.Open(adapterIndex); }
    bool Send(std::span<const std::uint8_t> frame) override { return m_real.Send(frame); }
    int SendBatch(std::span<const std::uint8_t> frames, std::size_t frameSize,
                  int framesPerSecond) override {
        return m_real.SendBatch(frames, frameSize, framesPerSecond);
    }
    bool PrepareRead() override { return m_real.PrepareRead(); }
    int ReadCaptured(const FrameVisitor& visit) override { return m_real.ReadCaptured(visit); }
    void Close() override { m_real.Close(); }
    void Release() override { m_real.Release(); }
    std::optional<HeardFrames> Listen(int waitMs) override { return m_real.Listen(waitMs); }

  private:
    PacketDriver& m_real;
};

}  // namespace halvera::test
