// The Linux reader of "proxy_hosts_tani" with its sources given: the hosts file's path and the
// environment the proxy variables are read from (tests hand in their own; the machine's reader
// uses /etc/hosts and the process environment).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "komut/proxy_hosts_tani/proxy.h"

namespace yorvel::komut {

// The value of an environment variable; nothing when it is not set.
using OrtamOkuyucu = std::function<std::optional<std::string>(const char* ad)>;

std::shared_ptr<ProxyHostsOkuyucu> LinuxProxyHostsOkuyucu(std::string hostsYolu, OrtamOkuyucu ortam);

}  // namespace yorvel::komut
