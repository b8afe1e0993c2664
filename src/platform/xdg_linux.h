// The user's folders of the XDG base directories.
#pragma once

#include <string>
#include <string_view>

#include "temel/beklenen.h"

namespace yorvel::platform {

// $<degisken> when it is an absolute path, else $HOME/<yedek> (XDG_DATA_HOME: ".local/share",
// XDG_CONFIG_HOME: ".config"); "<degisken> ve HOME tanımsız" when neither serves.
Beklenen<std::string> XdgDizini(const char* degisken, std::string_view yedek);

}  // namespace yorvel::platform
