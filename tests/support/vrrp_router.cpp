#include "support/vrrp_router.h"

#include <unistd.h>

#include <fstream>
#include <system_error>

namespace halvera::test {

VrrpRouter::VrrpRouter(const std::string& tag, Ipv4 address, const std::string& mac, int priority,
                       bool virtualMac)
    : m_host(tag, address, mac),
      m_folder(std::filesystem::temp_directory_path() /
               ("halvera-vrrp-" + tag + std::to_string(getpid()))) {
    std::filesystem::create_directories(m_folder);
    std::ofstream(m_folder / "keepalived.conf")
        << "global_defs {\n    router_id " << tag << "\n}\n"
        << "vrrp_instance hlv {\n    state BACKUP\n    interface eth0\n"
        << "    virtual_router_id 51\n    priority " << priority << "\n"
        << "    advert_int 1\n"
        << (virtualMac ? "    use_vmac\n" : "") << "    virtual_ipaddress {\n        "
        << FormatIp(VRRP_ADDRESS) << "/24\n    }\n}\n";
}

VrrpRouter::~VrrpRouter() {
    m_host.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void VrrpRouter::Start() {
    m_host.Start({"keepalived", "--dont-fork", "--log-console", "--vrrp",
                  "--use-file=" + (m_folder / "keepalived.conf").string(),
                  "--pid=" + (m_folder / "keepalived.pid").string(),
                  "--vrrp_pid=" + (m_folder / "vrrp.pid").string()});
}

}  // namespace halvera::test
