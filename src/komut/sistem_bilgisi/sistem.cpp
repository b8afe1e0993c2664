/*
 * Turns the platform reader's raw values into the "sistem_bilgisi" record and a one-line summary.
 * It also holds the pure text helpers the readers use: os-release parsing, the Linux and Windows
 * version texts, and the disk percentage. sistemBilgisi asks the reader once for each value. A
 * failed text reading becomes an empty field. A failed number reading leaves its field out and
 * changes or drops its part of the summary.
 */
#include "komut/sistem_bilgisi/sistem.h"

#include <string>
#include <utility>

#include "komut/sonuc.h"
#include "temel/metin.h"

namespace yorvel::komut {
namespace {

// A shell-style value of os-release: double quotes with backslash escapes, single quotes literal.
std::string osReleaseDegeri(std::string_view v) {
  // Only a value wrapped in matching quotes is unquoted. "'abc" or a lone quote is returned as it
  // is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    const char tirnak = v.front();
    v = v.substr(1, v.size() - 2);
    if (tirnak == '\'') return std::string(v);
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) {
      // A backslash makes the next character literal, so a\"b becomes a"b. A backslash at the very
      // end is kept.
      if (v[i] == '\\' && i + 1 < v.size()) ++i;
      s += v[i];
    }
    return s;
  }
  return std::string(v);
}

std::string okunanMetin(Beklenen<std::string> okunan) {
  // Each successful text reading passes through Utf8Onar before it becomes a field.
  return okunan ? Utf8Onar(*okunan) : std::string();
}

}  // namespace

std::optional<std::int64_t> diskYuzde(const Beklenen<DiskAlani>& disk) {
  // bos above toplam would underflow the subtraction, so it is rejected along with a size of 0.
  // With toplam 500 and bos 125 the result is 75.0, stored as 75.
  if (!disk || disk->toplam == 0 || disk->bos > disk->toplam) return std::nullopt;
  const double oran = static_cast<double>(disk->toplam - disk->bos) /
                      static_cast<double>(disk->toplam) * 100.0;
  return static_cast<std::int64_t>(oran);
}

std::string WindowsSurumMetni(std::uint32_t ana, std::uint32_t ara, std::uint32_t derleme) {
  return "Windows " + std::to_string(ana) + "." + std::to_string(ara) + " (build " +
         std::to_string(derleme) + ")";
}

std::optional<std::string> OsReleaseAdi(std::string_view osRelease) {
  std::optional<std::string> ad;
  while (!osRelease.empty()) {
    const auto son = osRelease.find('\n');
    auto satir = osRelease.substr(0, son);
    osRelease.remove_prefix(son == std::string_view::npos ? osRelease.size() : son + 1);
    if (!satir.empty() && satir.back() == '\r') satir.remove_suffix(1);
    constexpr std::string_view kAnahtar = "PRETTY_NAME=";
    if (satir.substr(0, kAnahtar.size()) != kAnahtar) continue;
    auto deger = osReleaseDegeri(Kirp(satir.substr(kAnahtar.size())));
    // A later empty PRETTY_NAME clears an earlier one.
    ad = deger.empty() ? std::nullopt : std::optional(std::move(deger));  // the last one counts
  }
  return ad;
}

std::string LinuxSurumMetni(std::string_view dagitim, std::string_view cekirdekAdi,
                            std::string_view cekirdekSurumu) {
  std::string cekirdek(cekirdekAdi);
  // The kernel name and release are joined with a space only when both exist. ("Debian 12",
  // "Linux", "6.1") gives "Debian 12, Linux 6.1".
  if (!cekirdek.empty() && !cekirdekSurumu.empty()) cekirdek += ' ';
  cekirdek += cekirdekSurumu;
  if (dagitim.empty()) return cekirdek;
  if (cekirdek.empty()) return std::string(dagitim);
  return std::string(dagitim) + ", " + cekirdek;
}

protokol::Sonuc sistemBilgisi(SistemOkuyucu& okuyucu, const protokol::Komut& komut) {
  auto s = bosSonuc(komut);
  s.Ok = true;
  const std::string os = okuyucu.Isletim();
  s.Alanlar["os"] = os;
  // A text that cannot be read is reported empty; a number that cannot be read is left out.
  s.Alanlar["surum"] = okunanMetin(okuyucu.Surum());
  s.Alanlar["hostname"] = okunanMetin(okuyucu.HostAdi());
  s.Alanlar["kullanici"] = okunanMetin(okuyucu.Kullanici());

  std::string ozet = "İşletim sistemi " + os;
  // A negative duration counts as unreadable. The time is cut to whole seconds and then whole
  // hours: 7,250,000 ms is 7250 s and shows as 2 hours.
  if (const auto acik = okuyucu.AcikKalma(); acik && acik->count() >= 0) {
    const std::int64_t saniye = acik->count() / 1000;
    s.Alanlar["uptime_sn"] = saniye;
    ozet += ", açık kalma " + std::to_string(saniye / 3600) + " saat";
  } else {
    ozet += ", açık kalma okunamadı";
  }
  // With no percentage, neither the field nor its summary part is added.
  if (const auto yuzde = diskYuzde(okuyucu.SistemDiski())) {
    s.Alanlar["disk_yuzde"] = *yuzde;
    ozet += ", disk %" + std::to_string(*yuzde) + " dolu";
  }
  s.Ozet = kisaltMetin(ozet);
  return s;
}

const KomutGirdisi sistemBilgisiKomutu{&servisleIsle<SistemOkuyucu, &sistemBilgisi>,
                                       &servisKur<SistemOkuyucu, &YerelSistemOkuyucu>};

}  // namespace yorvel::komut
