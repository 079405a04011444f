#include "net/arp_confirm_probe.h"

#include <algorithm>

#include "net/probe_frame.h"

namespace halvera {

ConfirmAnswer ProbeListedMac(const PacketAttempt& attempt, const LocalAdapterInfo& local,
                             Ipv4 address, const MacAddress& listedMac) {
    ProbeFrame request = BuildProbeFrame(PROBE_PRESENCE, local);
    std::copy(listedMac.begin(), listedMac.end(), request.begin());
    SetProbeTarget(request, address);
    bool answered = false;
    const int window =
        CaptureWindow(attempt, request, request.size(), [&](std::span<const std::uint8_t> frame) {
            const auto sender = ParseArpReplyTo(frame, request);
            answered |= sender && sender->address == address && sender->mac == listedMac;
        });
    if (window == WINDOW_CUT) {
        return ConfirmAnswer::CUT;
    }
    if (window < 0) {
        return ConfirmAnswer::FAILED;
    }
    return answered ? ConfirmAnswer::ANSWERED : ConfirmAnswer::SILENT;
}

}  // namespace halvera
