/*
 * Turns raw memory, processor and startup readings into the kaynak_kullanimi record. Text with
 * MemTotal/MemAvailable lines and a "cpu " line is parsed into BellekOkumasi and IslemciSureleri,
 * and Windows startup lists are counted after removing disabled entries. kaynakKullanimi reads
 * memory, takes two processor samples an interval apart, counts startup items and picks one reason
 * word. Where a reading failed it writes zero and sets the matching *_okundu field false.
 */
#include "komut/kaynak_kullanimi/kaynak.h"

#include <limits>
#include <set>
#include <utility>

#include "komut/sonuc.h"
#include "temel/metin.h"

namespace yorvel::komut {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The decimal number that starts `s` (after blanks); nothing when there is none or it overflows.
std::optional<std::uint64_t> sayiOku(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // On success `s` is left just past the digits, so a unit such as " kB" remains.
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  std::uint64_t n = 0;
  while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
    const auto rakam = static_cast<std::uint64_t>(s.front() - '0');
    // n * 10 + rakam fits exactly when n <= (max - rakam) / 10, so the check comes before the
    // multiplication.
    if (n > (std::numeric_limits<std::uint64_t>::max() - rakam) / 10) return std::nullopt;
    n = n * 10 + rakam;
    s.remove_prefix(1);
  }
  return n;
}

}  // namespace

BellekDurumu BellekDegerlendir(const Beklenen<BellekOkumasi>& okuma) {
  // A zero total counts as unread, and the default BellekDurumu has okundu false.
  if (!okuma || okuma->toplamBayt == 0) return {};
  BellekDurumu d;
  d.okundu = true;
  // A load above 100 is out of range and is reported as 0.
  d.yuzde = okuma->yuk > 100 ? 0 : static_cast<std::int64_t>(okuma->yuk);
  // (bytes + 2^29) / 2^30 without overflow.
  const std::uint64_t gb = okuma->toplamBayt / kGiB + (okuma->toplamBayt % kGiB >= kGiB / 2 ? 1 : 0);
  d.gb = static_cast<std::int64_t>(gb);
  return d;
}

std::optional<std::int64_t> IslemciYuzdesi(const IslemciSureleri& once, const IslemciSureleri& sonra) {
  // The kernel time includes the idle time (see ProcStatIslemci), so kernel plus user is the whole
  // elapsed time.
  const std::uint64_t toplam = (sonra.cekirdek - once.cekirdek) + (sonra.kullanici - once.kullanici);
  const std::uint64_t bos = sonra.bos - once.bos;
  // Nothing is returned when no time passed, or when idle exceeds the total, as happens when a
  // counter went backwards and the unsigned difference wrapped.
  if (toplam == 0 || bos > toplam) return std::nullopt;
  const std::uint64_t mesgul = toplam - bos;
  // Multiplying first is exact; the other branch divides the total by 100 first, so the product
  // cannot overflow. For example, busy 30 out of 120 gives 25.
  const std::uint64_t yuzde = mesgul <= std::numeric_limits<std::uint64_t>::max() / 100
                                  ? mesgul * 100 / toplam
                                  : mesgul / (toplam / 100);
  // The result is capped at 100.
  return static_cast<std::int64_t>(yuzde > 100 ? 100 : yuzde);
}

std::string KaynakNedeni(const BellekDurumu& bellek, const Beklenen<std::int64_t>& baslangic) {
  // Memory pressure wins over startup crowding: 90% memory with 15 startup items gives
  // "bellek_kritik".
  if (bellek.okundu && bellek.yuzde >= 85) return "bellek_kritik";
  if (baslangic && *baslangic >= 12) return "baslangic_kalabalik";
  // "normal" needs only the memory reading; a failed startup count does not prevent it.
  if (bellek.okundu) return "normal";
  return "bilinmiyor";
}

// Only the first MemTotal and MemAvailable lines count.
std::optional<BellekOkumasi> MeminfoBellek(std::string_view meminfo) {
  std::optional<std::uint64_t> toplam, bos;
  while (!meminfo.empty()) {
    const auto son = meminfo.find('\n');
    std::string_view satir = meminfo.substr(0, son);
    // A last line without '\n' consumes the rest of the text.
    meminfo.remove_prefix(son == std::string_view::npos ? meminfo.size() : son + 1);
    const auto iki = satir.find(':');
    if (iki == std::string_view::npos) continue;
    const auto ad = satir.substr(0, iki);
    auto deger = satir.substr(iki + 1);
    if (ad == "MemTotal" && !toplam) toplam = sayiOku(deger);
    else if (ad == "MemAvailable" && !bos) bos = sayiOku(deger);
  }
  // Figures in KiB ("kB").
  if (!toplam || !bos || *toplam == 0 || *bos > *toplam ||
      *toplam > std::numeric_limits<std::uint64_t>::max() / 1024) {
    return std::nullopt;
  }
  // For a total of 8000000 kB with 2000000 kB available, the result is 75% and 8192000000 bytes.
  // The max/1024 guard also keeps the *100 from overflowing.
  return BellekOkumasi{(*toplam - *bos) * 100 / *toplam, *toplam * 1024};
}

std::optional<IslemciSureleri> ProcStatIslemci(std::string_view stat) {
  const auto son = stat.find('\n');
  std::string_view satir = stat.substr(0, son);
  // Only the first line, and only when it is the aggregate "cpu " line.
  if (satir.substr(0, 4) != "cpu ") return std::nullopt;
  satir.remove_prefix(4);
  // user nice system idle iowait irq softirq steal (guest and guest_nice are part of user and nice)
  std::uint64_t d[8] = {};
  int n = 0;
  for (; n < 8; ++n) {
    const auto v = sayiOku(satir);
    if (!v) break;
    d[n] = *v;
  }
  // At least four fields are needed; missing later fields stay 0.
  if (n < 4) return std::nullopt;
  IslemciSureleri s;
  s.bos = d[3] + d[4];
  s.kullanici = d[0] + d[1];
  // Idle is folded into the kernel figure. For user 100, nice 0, system 50, idle 800 and iowait
  // 50, that gives bos 850, kullanici 100 and cekirdek 900, a total of 1000.
  s.cekirdek = d[2] + d[5] + d[6] + d[7] + s.bos;
  return s;
}

bool BaslangicOnayiKapali(const std::vector<std::uint8_t>& veri) {
  // Empty data reads as not disabled; otherwise only the low bit of the first byte decides.
  return !veri.empty() && (veri.front() & 1u) == 0;
}

Beklenen<std::int64_t> WindowsBaslangicSay(const WindowsBaslangicKaynaklari& k) {
  // This is an error only when both kinds of source are empty; one readable kind is enough.
  if (k.calistirAdlari.empty() && k.klasorDosyalari.empty()) {
    return Hata::Yeni("komut: başlangıç kaynakları okunamadı");
  }
  std::set<std::string, std::less<>> kapali;
  // Disabled names and Run names are compared after trimming. Folder file names are compared as
  // they are, and desktop.ini is never counted.
  for (const auto& ad : k.kapali) kapali.emplace(Kirp(ad));
  std::int64_t sayi = 0;
  for (const auto& adlar : k.calistirAdlari) {
    for (const auto& ad : adlar) {
      const auto kirpik = Kirp(ad);
      if (!kirpik.empty() && kapali.count(kirpik) == 0) ++sayi;
    }
  }
  for (const auto& dosyalar : k.klasorDosyalari) {
    for (const auto& ad : dosyalar) {
      if (ad != "desktop.ini" && kapali.count(ad) == 0) ++sayi;
    }
  }
  return sayi;
}

protokol::Sonuc kaynakKullanimi(KaynakOkuyucu& okuyucu, const BaglamPtr& baglam, const protokol::Komut& komut,
                                std::chrono::milliseconds aralik) {
  const BellekDurumu bellek = BellekDegerlendir(okuyucu.Bellek());

  std::optional<std::int64_t> cpu;
  if (const auto once = okuyucu.Islemci()) {
    // Without a context the wait uses Baglam::Arka().
    const BaglamPtr b = baglam ? baglam : Baglam::Arka();
    // The second sample is taken only when Bekle returns false; otherwise the processor reading
    // stays unset.
    if (!b->Bekle(aralik)) {
      if (const auto sonra = okuyucu.Islemci()) cpu = IslemciYuzdesi(*once, *sonra);
    }
  }

  const auto baslangic = okuyucu.BaslangicSayisi();
  // A failed count is written as 0, and baslangic_okundu tells it apart from a real zero.
  const std::int64_t baslangicSayisi = baslangic ? *baslangic : 0;
  const std::string neden = KaynakNedeni(bellek, baslangic);

  auto s = bosSonuc(komut);
  s.Ok = true;
  s.Alanlar["bellek_yuzde"] = bellek.yuzde;
  s.Alanlar["ram_gb"] = bellek.gb;
  s.Alanlar["cpu_yuzde"] = cpu.value_or(0);
  s.Alanlar["baslangic_sayisi"] = baslangicSayisi;
  s.Alanlar["neden"] = neden;
  s.Alanlar["bellek_okundu"] = bellek.okundu;
  s.Alanlar["cpu_okundu"] = cpu.has_value();
  s.Alanlar["baslangic_okundu"] = baslangic.Tamam();
  s.Ozet = kisaltMetin("kaynak kullanımı: " + neden + " · bellek %" + std::to_string(bellek.yuzde) + " (" +
                       std::to_string(bellek.gb) + " GB) · cpu %" + std::to_string(cpu.value_or(0)) +
                       " · başlangıç " + std::to_string(baslangicSayisi));
  return s;
}

namespace {

// Its default limits.
protokol::Sonuc kaynakYap(KaynakOkuyucu& okuyucu, const BaglamPtr& baglam, const protokol::Komut& komut) {
  return kaynakKullanimi(okuyucu, baglam, komut);
}

}  // namespace

// Binds the command to KaynakOkuyucu: the handler runs through kaynakYap, and YerelKaynakOkuyucu
// supplies the local reader.
const KomutGirdisi kaynakKullanimiKomutu{&servisleIsle<KaynakOkuyucu, &kaynakYap>,
                                         &servisKur<KaynakOkuyucu, &YerelKaynakOkuyucu>};

}  // namespace yorvel::komut
