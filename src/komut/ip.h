// IP addresses as texts: parsing, the canonical text form and the address classes that decide
// whether a diagnostic may contact an address.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yorvel::komut {

struct IPAdres {
  // Always the 16-byte form; an IPv4 address is held IPv4-mapped (::ffff:a.b.c.d).
  std::array<std::uint8_t, 16> bayt{};

  // IPv4, also when it arrived in IPv4-mapped form.
  bool V4() const;
  // Dotted quad for IPv4, compressed lower-case form for IPv6.
  std::string Metin() const;

  // The classes below also hold for an IPv6 address when they hold for an IPv4 address that it
  // carries (see TasinanV4), so an IPv4 target cannot be reached by an IPv6 spelling of it.
  bool GeriDongu() const;        // 127.0.0.0/8, ::1
  bool YerelBaglanti() const;    // 169.254.0.0/16, fe80::/10
  bool CokluYayin() const;       // 224.0.0.0/4, ff00::/8 (link-local multicast included)
  bool Belirsiz() const;         // 0.0.0.0, ::
  // 10/8, 172.16/12, 192.168/16, 100.64/10 (carrier-grade NAT, shared by the provider's
  // customers, never the public internet), fc00::/7, fec0::/10 (old site-local).
  bool Ozel() const;
  // The cloud platforms' instance-metadata addresses: 169.254.169.254, 168.63.129.16,
  // 100.100.100.200, fd00:ec2::254.
  bool Ustveri() const;

  // The IPv4 addresses that a packet to this IPv6 address may end up at (none for IPv4 itself):
  // IPv4-compatible ::a.b.c.d, SIIT ::ffff:0:a.b.c.d, NAT64 64:ff9b::/96 and 64:ff9b:1::/48,
  // 6to4 2002::/16, and both ends of Teredo 2001::/32 (its server and its client).
  std::vector<IPAdres> TasinanV4() const;
};

// Dotted decimal IPv4 (four parts 0..255, no leading zeros) or IPv6 (with "::" and a trailing
// dotted quad allowed, without a zone); nothing for any other text.
std::optional<IPAdres> IPCoz(std::string_view metin);

}  // namespace yorvel::komut
