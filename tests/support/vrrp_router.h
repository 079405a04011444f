#pragma once

#include <filesystem>
#include <string>

#include "base/ip_address.h"
#include "support/extra_lab_host.h"

namespace halvera::test {

// A VRRP router of the lab: Debian's keepalived in a namespace of its own (an ExtraLabHost),
// holding the virtual address as master while it runs, with its configuration and state below
// a folder of its own. Shared by the churn lab tests and the spoofing bench.
class VrrpRouter {
  public:
    // virtualMac: the VRRP virtual MAC 00-00-5E-00-01-33 (router id 51) rather than the
    // router's own.
    VrrpRouter(const std::string& tag, Ipv4 address, const std::string& mac, int priority,
               bool virtualMac, Ipv4 virtualAddress);
    ~VrrpRouter();
    VrrpRouter(const VrrpRouter&) = delete;
    VrrpRouter& operator=(const VrrpRouter&) = delete;

    bool Ready() const { return m_host.Ready(); }
    void Start();
    // keepalived ends: it gives the address up, and the other router takes it over.
    void Stop();

  private:
    ExtraLabHost m_host;
    std::filesystem::path m_folder;
};

}  // namespace halvera::test
