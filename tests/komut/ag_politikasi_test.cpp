#include "komut/ag_politikasi.h"

#include <gtest/gtest.h>

namespace yorvel::komut {
namespace {

TEST(AgPolitikasi, AdresSuzgeci) {
  const struct {
    const char* adres;
    const char* kapali;  // the answer without internal-network access
    const char* acik;    // the answer with it
  } durumlar[] = {
      {"93.184.216.34", "93.184.216.34", "93.184.216.34"},
      {"127.0.0.1", "", ""},
      {"127.255.255.254", "", ""},
      {"0.0.0.0", "", ""},
      {"169.254.169.254", "", ""},
      {"224.0.0.1", "", ""},
      {"239.255.255.250", "", ""},
      {"10.0.0.1", "", "10.0.0.1"},
      {"172.16.0.1", "", "172.16.0.1"},
      {"172.31.255.255", "", "172.31.255.255"},
      {"172.32.0.1", "172.32.0.1", "172.32.0.1"},
      {"172.15.255.255", "172.15.255.255", "172.15.255.255"},
      {"192.168.0.1", "", "192.168.0.1"},
      {"192.169.0.1", "192.169.0.1", "192.169.0.1"},
      {"11.0.0.1", "11.0.0.1", "11.0.0.1"},
      {"::1", "", ""},
      {"::", "", ""},
      {"0:0:0:0:0:0:0:1", "", ""},
      {"fe80::1", "", ""},
      {"febf:ffff::1", "", ""},
      {"fec0::1", "", "fec0::1"},
      {"ff02::1", "", ""},
      {"ff05::2", "", ""},
      {"fc00::1", "", "fc00::1"},
      {"fd12:3456::1", "", "fd12:3456::1"},
      {"fe00::1", "fe00::1", "fe00::1"},
      {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1", "2001:db8::1"},
      {"2606:4700:4700::1111", "2606:4700:4700::1111", "2606:4700:4700::1111"},
      // IPv4-mapped addresses are judged and written as IPv4
      {"::ffff:8.8.8.8", "8.8.8.8", "8.8.8.8"},
      {"::FFFF:808:808", "8.8.8.8", "8.8.8.8"},
      {"::ffff:127.0.0.1", "", ""},
      {"::ffff:169.254.1.1", "", ""},
      {"::ffff:10.0.0.1", "", "10.0.0.1"},
      {"::ffff:0.0.0.0", "", ""},
      // texts that are no address are skipped
      {"example.com", "", ""},
      {"fe80::1%eth0", "", ""},
      {"", "", ""},
      // IPv6 addresses that carry an IPv4 address are judged by the IPv4 address they carry: a
      // target refused as IPv4 must not be reachable through a tunnel or translator spelling.
      // IPv4-compatible ::a.b.c.d
      {"::127.0.0.1", "", ""},
      {"::a9fe:a9fe", "", ""},
      {"::10.1.2.3", "", "::a01:203"},
      {"::224.0.0.1", "", ""},
      {"::8.8.8.8", "::808:808", "::808:808"},
      // SIIT ::ffff:0:a.b.c.d
      {"::ffff:0:127.0.0.1", "", ""},
      {"::ffff:0:0.0.0.0", "", ""},
      {"::ffff:0:192.168.1.1", "", "::ffff:0:c0a8:101"},
      {"::ffff:0:8.8.8.8", "::ffff:0:808:808", "::ffff:0:808:808"},
      // NAT64 with the well-known prefix
      {"64:ff9b::a9fe:a9fe", "", ""},
      {"64:ff9b::127.0.0.1", "", ""},
      {"64:ff9b::172.16.0.1", "", "64:ff9b::ac10:1"},
      {"64:ff9b::8.8.8.8", "64:ff9b::808:808", "64:ff9b::808:808"},
      {"64:ff9b:0:1::a9fe:a9fe", "64:ff9b:0:1::a9fe:a9fe", "64:ff9b:0:1::a9fe:a9fe"},  // no NAT64 prefix
      // NAT64 with the local-use prefix: the /96 placement, and the shorter ones where they fit
      {"64:ff9b:1::a9fe:a9fe", "", ""},
      {"64:ff9b:1::8.8.8.8", "64:ff9b:1::808:808", "64:ff9b:1::808:808"},
      {"64:ff9b:1:ffff:ffff:ffff:808:808", "64:ff9b:1:ffff:ffff:ffff:808:808",
       "64:ff9b:1:ffff:ffff:ffff:808:808"},
      {"64:ff9b:1:a9fe:a9:fe00::", "", ""},    // 169.254.169.254 under a /48
      {"64:ff9b:1:7f:0:1::", "", ""},          // 127.0.0.1 under a /56
      {"64:ff9b:1:0:a:1:200::", "", "64:ff9b:1:0:a:1:200:0"},  // 10.1.2.0 under a /64
      {"64:ff9b:1:808:8:800::", "", ""},      // 8.8.8.8 under a /48, but the /96 reading is 0.0.0.0
      // 6to4: the relay router
      {"2002:7f00:1::1", "", ""},
      {"2002:a9fe:a9fe::1", "", ""},
      {"2002:c0a8:101::1", "", "2002:c0a8:101::1"},
      {"2002:808:808::1", "2002:808:808::1", "2002:808:808::1"},
      // Teredo: the server (bits 32-63) and the client (last 32 bits, inverted)
      {"2001:0:4136:e378:8000:63bf:80ff:fffe", "", ""},                 // client 127.0.0.1
      {"2001:0:4136:e378:8000:63bf:5601:5601", "", ""},                 // client 169.254.169.254
      {"2001:0:a00:1:8000:63bf:f7f7:f7f7", "", "2001:0:a00:1:8000:63bf:f7f7:f7f7"},  // server 10.0.0.1
      {"2001:0:7f00:1:8000:63bf:f7f7:f7f7", "", ""},                    // server 127.0.0.1
      {"2001:0:4136:e378:8000:63bf:f7f7:f7f7", "2001:0:4136:e378:8000:63bf:f7f7:f7f7",
       "2001:0:4136:e378:8000:63bf:f7f7:f7f7"},                          // 65.54.227.120 and 8.8.8.8
      {"2001:db8::7f00:1", "2001:db8::7f00:1", "2001:db8::7f00:1"},     // not Teredo
      // the withdrawn site-local prefix is private
      {"fec0::1", "", "fec0::1"},
      {"feff:ffff::1", "", "feff:ffff::1"},
      {"fe80::1", "", ""},
      // shared address space (carrier-grade NAT) is internal, its edges included
      {"100.64.0.1", "", "100.64.0.1"},
      {"100.127.255.254", "", "100.127.255.254"},
      {"100.63.255.255", "100.63.255.255", "100.63.255.255"},
      {"100.128.0.1", "100.128.0.1", "100.128.0.1"},
      {"64:ff9b::100.64.0.1", "", "64:ff9b::6440:1"},
      // instance metadata: never, also inside a private range and in a tunnel spelling
      {"100.100.100.200", "", ""},
      {"168.63.129.16", "", ""},
      {"fd00:ec2::254", "", ""},
      {"64:ff9b::168.63.129.16", "", ""},
  };
  const AgPolitikasi kapali(false), acik(true);
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.adres);
    EXPECT_EQ(kapali.IzinliIP({d.adres}), d.kapali);
    EXPECT_EQ(acik.IzinliIP({d.adres}), d.acik);
  }
  EXPECT_EQ(kapali.IzinliIP({}), "");
  EXPECT_EQ(kapali.IzinliIP({"10.0.0.1", "::1", "1.1.1.1", "8.8.8.8"}), "1.1.1.1");
}

}  // namespace
}  // namespace yorvel::komut
