#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/ip_address.h"
#include "support/child_process.h"

namespace halvera::test {

// A host of one test's own on the lab segment (a namespace hlv-TAG<pid>x<n> with eth0 on
// the lab's bridge), removed with the object, together with what runs in it. The lab must be
// up.
class ExtraLabHost {
  public:
    // tag: at most three letters, so that the bridge's port name stays within 15 bytes.
    ExtraLabHost(const std::string& tag, Ipv4 address, const std::string& mac);
    ~ExtraLabHost();
    ExtraLabHost(const ExtraLabHost&) = delete;
    ExtraLabHost& operator=(const ExtraLabHost&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& Namespace() const { return m_namespace; }

    // Runs a program in the host until Stop or the object ends.
    void Start(const std::vector<std::string>& argv);
    // Ends what Start started.
    void Stop();
    // Runs a program in the host to its end: its exit code.
    int Run(const std::vector<std::string>& argv) const;

    // The bridge copies everything this host's port receives to the own host's port, as a
    // switch's mirror port would.
    bool MirrorToOwnHost() const;

  private:
    std::string m_namespace;
    std::string m_port;
    bool m_ready = false;
    std::vector<std::unique_ptr<ChildProcess>> m_started;
};

}  // namespace halvera::test
