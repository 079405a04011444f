#pragma once

#include <filesystem>
#include <string>

#include "base/ip_address.h"
#include "support/extra_lab_host.h"

namespace halvera::test {

// The virtual address the lab's VRRP routers share (their gateway).
inline const Ipv4 VRRP_ADDRESS = MakeIp(198, 18, 7, 254);

// A VRRP router of the lab: Debian's keepalived in a namespace of its own (an ExtraLabHost),
// with its configuration and state below a folder of the test's own. Routers of one test share
// virtual router 51 and VRRP_ADDRESS; the one of the highest priority holds it, with the VRRP
// virtual MAC 00-00-5E-00-01-33 or its own MAC.
class VrrpRouter {
  public:
    VrrpRouter(const std::string& tag, Ipv4 address, const std::string& mac, int priority,
               bool virtualMac);
    ~VrrpRouter();
    VrrpRouter(const VrrpRouter&) = delete;
    VrrpRouter& operator=(const VrrpRouter&) = delete;

    bool Ready() const { return m_host.Ready(); }
    void Start();
    // keepalived ends: it gives the address up, and another router takes it over.
    void Stop() { m_host.Stop(); }

  private:
    ExtraLabHost m_host;
    std::filesystem::path m_folder;
};

}  // namespace halvera::test
