#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace yorvel {

using Baytlar = std::vector<std::uint8_t>;
using BaytGorunum = std::span<const std::uint8_t>;

}  // namespace yorvel
