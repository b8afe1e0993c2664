/*
 * Builds the "disk_durumu" record from a DiskOkuyucu. Each fixed drive that is readable and has a
 * non-zero size adds "name free/total GB boş" to the summary. The system drive's figures also go
 * into their own fields. Drive names are made valid UTF-8, with control bytes shown as "?", before
 * they enter the summary.
 */
#include "komut/disk_durumu/disk.h"

#include <string>

#include "komut/sonuc.h"
#include "temel/metin.h"

namespace yorvel::komut {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

std::string buyukHarf(std::string_view s) {
  std::string b(s);
  for (char& c : b) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return b;
}

// A drive name as the summary may carry it: a mount point may hold any byte but "/" and NUL.
std::string gorunurAd(std::string_view ad) {
  std::string s = Utf8Onar(ad);
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return s;
}

}  // namespace

std::string SistemSurucusuMetni(std::string_view ortamDegeri) {
  std::string_view s = ortamDegeri.empty() ? std::string_view("C:") : ortamDegeri;
  // For example, "c:\" becomes "C:", and an empty value gives "C:".
  if (!s.empty() && s.back() == '\\') s.remove_suffix(1);
  return buyukHarf(s);
}

bool SurucuSistemde(std::string_view surucu, std::string_view sistemMetni) {
  // Only the drive side is made upper-case, so `sistemMetni` must already be upper-case, as
  // SistemSurucusuMetni returns it.
  return buyukHarf(surucu).starts_with(sistemMetni);
}

protokol::Sonuc diskDurumu(DiskOkuyucu& okuyucu, const protokol::Komut& komut) {
  std::int64_t sayi = 0, sistemBos = 0, sistemToplam = 0;
  std::string girdiler;
  for (const auto& surucu : okuyucu.SabitSurucular()) {
    const auto alan = okuyucu.SurucuAlan(surucu);
    if (!alan || alan->toplam == 0) continue;  // unreadable or unformatted: left out
    // Counted in whole GiB, rounded down: 1.9 GiB free shows as 1.
    const auto bos = static_cast<std::int64_t>(alan->bos / kGiB);
    const auto toplam = static_cast<std::int64_t>(alan->toplam / kGiB);
    if (sayi++ > 0) girdiler += " · ";
    girdiler += gorunurAd(surucu) + " " + std::to_string(bos) + "/" + std::to_string(toplam) + " GB boş";
    // If several drives count as the system drive, the last one read wins.
    if (okuyucu.SistemSurucusu(surucu)) {
      sistemBos = bos;
      sistemToplam = toplam;
    }
  }
  auto s = bosSonuc(komut);
  s.Ok = true;
  s.Alanlar["surucu_sayisi"] = sayi;
  s.Alanlar["sistem_bos_gb"] = sistemBos;
  s.Alanlar["sistem_toplam_gb"] = sistemToplam;
  s.Ozet = sayi > 0 ? kisaltMetin("Disk: " + girdiler) : "Sürücü bilgisi okunamadı";
  return s;
}

const KomutGirdisi diskDurumuKomutu{&servisleIsle<DiskOkuyucu, &diskDurumu>,
                                    &servisKur<DiskOkuyucu, &YerelDiskOkuyucu>};

}  // namespace yorvel::komut
