// Build values of the agent, fixed when the build is configured.
#pragma once

#include <string_view>

namespace yorvel::ajan {

// "YYYYMMDD-HHMM" (UTC) of the build.
std::string_view Surum();
// The one relay host the agent trusts; the host of the default relay address.
std::string_view VarsayilanRelayHost();

}  // namespace yorvel::ajan
