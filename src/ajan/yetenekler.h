// The command names the agent announces to the relay.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/arayuz.h"

namespace yorvel::ajan {

// Asks `arayuz` (may be null) once whether dialogs can be shown; returns the capability list (16
// names with dialogs, 13 without) and that answer.
std::pair<std::vector<std::string>, bool> yetenekleriBelirle(ui::Arayuz* arayuz);

}  // namespace yorvel::ajan
