/*
 * Parses IPv4 and IPv6 text into the 16-byte IPAdres, with IPv4 held in mapped form, writes the
 * canonical text back, and classifies addresses. Every class test on an IPv6 address also runs the
 * same test on each IPv4 address that TasinanV4 finds inside it. The recursion stops after one
 * level because TasinanV4 returns nothing for an IPv4 address. V4 recognises IPv4 by the first 12
 * bytes matching kV4Onek, which every IPv4 builder here writes.
 */
#include "komut/ip.h"

namespace yorvel::komut {
namespace {

// The ::ffff:0:0/96 prefix of an IPv4-mapped address.
constexpr std::array<std::uint8_t, 12> kV4Onek = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// Needs exactly four decimal parts joined by single dots, with nothing after them.
std::optional<std::array<std::uint8_t, 4>> v4Coz(std::string_view s) {
  std::array<std::uint8_t, 4> b{};
  for (std::size_t parca = 0; parca < 4; ++parca) {
    if (parca > 0) {
      if (s.empty() || s[0] != '.') return std::nullopt;
      s.remove_prefix(1);
    }
    std::size_t n = 0;
    unsigned deger = 0;
    // Stopping at four digits keeps deger small and still lets a four-digit part reach the n > 3
    // rejection.
    while (n < s.size() && n < 4 && s[n] >= '0' && s[n] <= '9') {
      deger = deger * 10 + static_cast<unsigned>(s[n] - '0');
      ++n;
    }
    // "0" passes, but "01" fails on its leading zero and "256" fails on its value.
    if (n == 0 || n > 3 || deger > 255 || (n > 1 && s[0] == '0')) return std::nullopt;
    b[parca] = static_cast<std::uint8_t>(deger);
    s.remove_prefix(n);
  }
  // Trailing text after the fourth part is refused, so "1.2.3.4.5" gives nothing.
  if (!s.empty()) return std::nullopt;
  return b;
}

int onaltilik(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Groups go into `once` until a "::" is seen and into `sonra` after it. A leading "::" switches to
// `sonra` before the first group is read.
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
    // A dotted quad is only accepted as the last part, with no ':' after it.
    if (sonrakiIki == std::string_view::npos && parca.find('.') != std::string_view::npos) {
      gomulu = v4Coz(parca);
      if (!gomulu) return std::nullopt;
      s = {};
      break;
    }
    // An empty part arises from a lone leading ':' such as ":1::2"; more than four hex digits
    // cannot fit in 16 bits.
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
    // A colon right after a separator makes "::". A second "::" is ambiguous and is refused.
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
  // With "::" at most seven groups may be written, since "::" stands for at least one zero group.
  // Without it there must be exactly eight, and a quad counts as two.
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

// Any ':' selects IPv6 parsing; everything else must be a dotted quad, which is stored
// IPv4-mapped.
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
  // Each group is two bytes, big-endian.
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
    // Because enIyiUzunluk starts at 1, a single zero group is never compressed, and the strict
    // '>' keeps the first run on a tie. For 1:0:0:2:0:0:0:3, the run at index 4 (length 3) beats
    // the one at index 1 (length 2), giving "1:0:0:2::3".
    if (j - i > enIyiUzunluk) {
      enIyiBas = i;
      enIyiUzunluk = j - i;
    }
    i = j;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == enIyiBas) {
      m += "::";
      // This skips the rest of the zero run; the loop's ++i moves past its last group.
      i += enIyiUzunluk - 1;
      continue;
    }
    // No ':' is added at the start or right after "::", which already ends in one.
    if (!m.empty() && m.back() != ':') m += ':';
    bool basladi = false;
    // Leading zero digits are dropped; the kaydir == 0 case makes a zero group print as "0".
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

namespace {

IPAdres v4Yap(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  IPAdres ip;
  for (std::size_t i = 0; i < 12; ++i) ip.bayt[i] = kV4Onek[i];
  ip.bayt[12] = a;
  ip.bayt[13] = b;
  ip.bayt[14] = c;
  ip.bayt[15] = d;
  return ip;
}

// Checks the half-open byte range [bas, son).
bool sifirMi(const IPAdres& ip, std::size_t bas, std::size_t son) {
  for (std::size_t i = bas; i < son; ++i) {
    if (ip.bayt[i] != 0) return false;
  }
  return true;
}

// True when `sinif` holds for any IPv4 address that the IPv6 address `ip` carries.
bool tasinandaVar(const IPAdres& ip, bool (IPAdres::*sinif)() const) {
  for (const auto& v4 : ip.TasinanV4()) {
    if ((v4.*sinif)()) return true;
  }
  return false;
}

}  // namespace

std::vector<IPAdres> IPAdres::TasinanV4() const {
  if (V4()) return {};
  const auto& b = bayt;
  auto sondaki = [&] { return v4Yap(b[12], b[13], b[14], b[15]); };
  // IPv4-compatible ::a.b.c.d (:: and ::1 themselves are judged as IPv6 as well).
  if (sifirMi(*this, 0, 12)) return {sondaki()};
  // SIIT ::ffff:0:a.b.c.d.
  if (sifirMi(*this, 0, 8) && b[8] == 0xff && b[9] == 0xff && b[10] == 0 && b[11] == 0) return {sondaki()};
  // This is the 64:ff9b prefix shared by both NAT64 forms.
  if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b) {
    // NAT64, well-known prefix 64:ff9b::/96.
    if (sifirMi(*this, 4, 12)) return {sondaki()};
    // NAT64, local-use prefix 64:ff9b:1::/48. The network chooses where the IPv4 sits (a /48, /56,
    // /64 or /96 prefix); every placement whose reserved octet and suffix are zero is a possible
    // reading, and the last 32 bits always are one.
    if (b[4] == 0x00 && b[5] == 0x01) {
      std::vector<IPAdres> okumalar{sondaki()};
      if (b[8] == 0) {
        // A /48 prefix puts the IPv4 address in bytes 6, 7, 9 and 10, around reserved byte 8.
        if (sifirMi(*this, 11, 16)) okumalar.push_back(v4Yap(b[6], b[7], b[9], b[10]));
        // A /56 prefix uses bytes 7, 9, 10 and 11.
        if (sifirMi(*this, 12, 16)) okumalar.push_back(v4Yap(b[7], b[9], b[10], b[11]));
        // A /64 prefix uses bytes 9 to 12.
        if (sifirMi(*this, 13, 16)) okumalar.push_back(v4Yap(b[9], b[10], b[11], b[12]));
      }
      return okumalar;
    }
    // Any other 64:ff9b address carries no IPv4 address.
    return {};
  }
  // 6to4 2002:a.b.c.d::/48: the relay router at a.b.c.d.
  if (b[0] == 0x20 && b[1] == 0x02) return {v4Yap(b[2], b[3], b[4], b[5])};
  // Teredo 2001::/32: the server in bits 32-63, the client (the address packets go to) inverted
  // in the last 32 bits.
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0 && b[3] == 0) {
    // The client bytes are stored bit-inverted, so a stored 0x3f reads back as 0xc0, which is 192.
    return {v4Yap(b[4], b[5], b[6], b[7]),
            v4Yap(static_cast<std::uint8_t>(~b[12]), static_cast<std::uint8_t>(~b[13]),
                  static_cast<std::uint8_t>(~b[14]), static_cast<std::uint8_t>(~b[15]))};
  }
  return {};
}

bool IPAdres::GeriDongu() const {
  if (V4()) return bayt[12] == 127;
  // Only ::1 itself, fifteen zero bytes and then a 1, counts as IPv6 loopback.
  return (sifirMi(*this, 0, 15) && bayt[15] == 1) || tasinandaVar(*this, &IPAdres::GeriDongu);
}

bool IPAdres::YerelBaglanti() const {
  if (V4()) return bayt[12] == 169 && bayt[13] == 254;
  return (bayt[0] == 0xfe && (bayt[1] & 0xc0) == 0x80) || tasinandaVar(*this, &IPAdres::YerelBaglanti);
}

bool IPAdres::CokluYayin() const {
  // A high nibble of 0xe0 covers first octets 224 to 239.
  if (V4()) return (bayt[12] & 0xf0) == 224;
  return bayt[0] == 0xff || tasinandaVar(*this, &IPAdres::CokluYayin);
}

bool IPAdres::Belirsiz() const {
  if (V4()) return sifirMi(*this, 12, 16);
  return sifirMi(*this, 0, 16) || tasinandaVar(*this, &IPAdres::Belirsiz);
}

bool IPAdres::Ozel() const {
  if (V4()) {
    // A mask of 0xf0 equal to 16 accepts second octets 16 to 31. A mask of 0xc0 equal to 64
    // accepts 64 to 127.
    return bayt[12] == 10 || (bayt[12] == 172 && (bayt[13] & 0xf0) == 16) ||
           (bayt[12] == 192 && bayt[13] == 168) || (bayt[12] == 100 && (bayt[13] & 0xc0) == 64);
  }
  // fc00::/7 unique local, and the withdrawn site-local fec0::/10 that some networks still route.
  return (bayt[0] & 0xfe) == 0xfc || (bayt[0] == 0xfe && (bayt[1] & 0xc0) == 0xc0) ||
         tasinandaVar(*this, &IPAdres::Ozel);
}

bool IPAdres::Ustveri() const {
  static const char* const kAdresler[] = {"169.254.169.254", "168.63.129.16", "100.100.100.200", "fd00:ec2::254"};
  for (const char* metin : kAdresler) {
    if (IPCoz(metin)->bayt == bayt) return true;
  }
  return tasinandaVar(*this, &IPAdres::Ustveri);
}

}  // namespace yorvel::komut
