#include "komut/ip.h"

#include <vector>

namespace yorvel::komut {
namespace {

constexpr std::array<std::uint8_t, 12> kV4Onek = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

std::optional<std::array<std::uint8_t, 4>> v4Coz(std::string_view s) {
  std::array<std::uint8_t, 4> b{};
  for (std::size_t parca = 0; parca < 4; ++parca) {
    if (parca > 0) {
      if (s.empty() || s[0] != '.') return std::nullopt;
      s.remove_prefix(1);
    }
    std::size_t n = 0;
    unsigned deger = 0;
    while (n < s.size() && n < 4 && s[n] >= '0' && s[n] <= '9') {
      deger = deger * 10 + static_cast<unsigned>(s[n] - '0');
      ++n;
    }
    if (n == 0 || n > 3 || deger > 255 || (n > 1 && s[0] == '0')) return std::nullopt;
    b[parca] = static_cast<std::uint8_t>(deger);
    s.remove_prefix(n);
  }
  if (!s.empty()) return std::nullopt;
  return b;
}

int onaltilik(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<IPAdres> v6Coz(std::string_view s) {
  std::vector<std::uint16_t> once, sonra;  // groups before and after "::"
  bool kisaltma = false;
  auto* hedef = &once;
  if (s.substr(0, 2) == "::") {
    kisaltma = true;
    hedef = &sonra;
    s.remove_prefix(2);
  }
  std::optional<std::array<std::uint8_t, 4>> gomulu;
  while (!s.empty()) {
    // A trailing dotted quad takes the last two groups.
    const auto sonrakiIki = s.find(':');
    const auto parca = s.substr(0, sonrakiIki);
    if (sonrakiIki == std::string_view::npos && parca.find('.') != std::string_view::npos) {
      gomulu = v4Coz(parca);
      if (!gomulu) return std::nullopt;
      s = {};
      break;
    }
    if (parca.empty() || parca.size() > 4) return std::nullopt;
    unsigned grup = 0;
    for (char c : parca) {
      const int h = onaltilik(c);
      if (h < 0) return std::nullopt;
      grup = grup * 16 + static_cast<unsigned>(h);
    }
    hedef->push_back(static_cast<std::uint16_t>(grup));
    s.remove_prefix(parca.size());
    if (s.empty()) break;
    s.remove_prefix(1);  // ':'
    if (!s.empty() && s[0] == ':') {
      if (kisaltma) return std::nullopt;
      kisaltma = true;
      hedef = &sonra;
      s.remove_prefix(1);
    } else if (s.empty()) {
      return std::nullopt;  // a single trailing ':'
    }
  }
  const std::size_t gruplar = once.size() + sonra.size() + (gomulu ? 2 : 0);
  if (kisaltma ? gruplar > 7 : gruplar != 8) return std::nullopt;
  IPAdres a;
  std::size_t i = 0;
  for (auto g : once) {
    a.bayt[i++] = static_cast<std::uint8_t>(g >> 8);
    a.bayt[i++] = static_cast<std::uint8_t>(g & 0xff);
  }
  i = 16 - 2 * sonra.size() - (gomulu ? 4 : 0);
  for (auto g : sonra) {
    a.bayt[i++] = static_cast<std::uint8_t>(g >> 8);
    a.bayt[i++] = static_cast<std::uint8_t>(g & 0xff);
  }
  if (gomulu) {
    for (auto b : *gomulu) a.bayt[i++] = b;
  }
  return a;
}

}  // namespace

std::optional<IPAdres> IPCoz(std::string_view metin) {
  if (metin.find(':') != std::string_view::npos) return v6Coz(metin);
  const auto v4 = v4Coz(metin);
  if (!v4) return std::nullopt;
  IPAdres a;
  for (std::size_t i = 0; i < 12; ++i) a.bayt[i] = kV4Onek[i];
  for (std::size_t i = 0; i < 4; ++i) a.bayt[12 + i] = (*v4)[i];
  return a;
}

bool IPAdres::V4() const {
  for (std::size_t i = 0; i < 12; ++i) {
    if (bayt[i] != kV4Onek[i]) return false;
  }
  return true;
}

std::string IPAdres::Metin() const {
  static constexpr char kHane[] = "0123456789abcdef";
  std::string m;
  if (V4()) {
    for (std::size_t i = 12; i < 16; ++i) {
      if (i > 12) m += '.';
      m += std::to_string(bayt[i]);
    }
    return m;
  }
  std::array<unsigned, 8> g{};
  for (std::size_t i = 0; i < 8; ++i) g[i] = (unsigned{bayt[2 * i]} << 8) | bayt[2 * i + 1];
  // The longest run of two or more zero groups is written "::"; the first one on a tie.
  std::size_t enIyiBas = 8, enIyiUzunluk = 1;
  for (std::size_t i = 0; i < 8;) {
    if (g[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && g[j] == 0) ++j;
    if (j - i > enIyiUzunluk) {
      enIyiBas = i;
      enIyiUzunluk = j - i;
    }
    i = j;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == enIyiBas) {
      m += "::";
      i += enIyiUzunluk - 1;
      continue;
    }
    if (!m.empty() && m.back() != ':') m += ':';
    bool basladi = false;
    for (int kaydir = 12; kaydir >= 0; kaydir -= 4) {
      const unsigned h = (g[i] >> kaydir) & 0xf;
      if (h != 0 || basladi || kaydir == 0) {
        m += kHane[h];
        basladi = true;
      }
    }
  }
  return m;
}

bool IPAdres::GeriDongu() const {
  if (V4()) return bayt[12] == 127;
  for (std::size_t i = 0; i < 15; ++i) {
    if (bayt[i] != 0) return false;
  }
  return bayt[15] == 1;
}

bool IPAdres::YerelBaglanti() const {
  if (V4()) return bayt[12] == 169 && bayt[13] == 254;
  return bayt[0] == 0xfe && (bayt[1] & 0xc0) == 0x80;
}

bool IPAdres::CokluYayin() const {
  if (V4()) return (bayt[12] & 0xf0) == 224;
  return bayt[0] == 0xff;
}

bool IPAdres::Belirsiz() const {
  if (V4()) return bayt[12] == 0 && bayt[13] == 0 && bayt[14] == 0 && bayt[15] == 0;
  for (auto b : bayt) {
    if (b != 0) return false;
  }
  return true;
}

bool IPAdres::Ozel() const {
  if (V4()) {
    return bayt[12] == 10 || (bayt[12] == 172 && (bayt[13] & 0xf0) == 16) ||
           (bayt[12] == 192 && bayt[13] == 168);
  }
  return (bayt[0] & 0xfe) == 0xfc;
}

}  // namespace yorvel::komut
