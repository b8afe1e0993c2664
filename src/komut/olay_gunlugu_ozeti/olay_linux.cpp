// The event log of "olay_gunlugu_ozeti" on Linux: the systemd journal through libsystemd, loaded on
// first use. The machine's own system journal (local files only, no remote or user journals); no
// journal file readable (no journal, or no right to read it) makes the command's unavailable result.
//
// The queries, each over the last 72 hours by the records' wall-clock time, newest first:
// - MaviEkran (crash-type records): records of the kernel of priority crit or higher:
//     _TRANSPORT=kernel AND (PRIORITY=0 OR PRIORITY=1 OR PRIORITY=2)
// - BeklenmedikKapanma: boots that started in the window and whose previous boot (the one with the
//   next earlier first record) has no clean shutdown record, that is no shutdown record of the login
//   manager (the records of PlanliKapanma). Its time is the first record of the new boot, when the
//   system came back. A boot with no earlier boot in the journal is not counted.
// - PlanliKapanma: the login manager's records of a shutdown, reboot, halt or kexec it carries out:
//     MESSAGE_ID=98268866d1d54a499c4e98921d93bc40 AND _COMM=systemd-logind
// - KritikHata: every record of priority err or higher:
//     PRIORITY=0 OR PRIORITY=1 OR PRIORITY=2 OR PRIORITY=3
#include "komut/olay_gunlugu_ozeti/olay_linux.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/kitaplik_linux.h"

namespace yorvel::komut {
namespace {

constexpr int kSdYalnizYerel = 1;  // SD_JOURNAL_LOCAL_ONLY
constexpr int kSdSistem = 4;       // SD_JOURNAL_SYSTEM
constexpr std::string_view kKapanmaKimligi = "MESSAGE_ID=98268866d1d54a499c4e98921d93bc40";
constexpr std::string_view kOturumYoneticisi = "_COMM=systemd-logind";
constexpr std::string_view kAcilisAlani = "_BOOT_ID";

struct SdJournal;

struct Sd {
  int (*open)(SdJournal**, int) = nullptr;
  int (*openDirectory)(SdJournal**, const char*, int) = nullptr;
  void (*close)(SdJournal*) = nullptr;
  int (*addMatch)(SdJournal*, const void*, std::size_t) = nullptr;
  void (*flushMatches)(SdJournal*) = nullptr;
  int (*seekHead)(SdJournal*) = nullptr;
  int (*seekTail)(SdJournal*) = nullptr;
  int (*next)(SdJournal*) = nullptr;
  int (*previous)(SdJournal*) = nullptr;
  int (*realtime)(SdJournal*, std::uint64_t*) = nullptr;
  int (*queryUnique)(SdJournal*, const char*) = nullptr;
  int (*enumerateUnique)(SdJournal*, const void**, std::size_t*) = nullptr;
  void (*restartUnique)(SdJournal*) = nullptr;
  int (*usage)(SdJournal*, std::uint64_t*) = nullptr;
};

template <class F>
Hata bagla(void* k, F& hedef, const char* ad) {
  auto f = platform::KitaplikIslevi<F>(k, ad);
  if (!f) return f.hata();
  hedef = *f;
  return {};
}

const Beklenen<Sd>& sd() {
  static const Beklenen<Sd> islevler = []() -> Beklenen<Sd> {
    auto k = platform::KitaplikYukle({"libsystemd.so.0"});
    if (!k) return k.hata();
    Sd s;
    for (Hata h : {bagla(*k, s.open, "sd_journal_open"),
                   bagla(*k, s.openDirectory, "sd_journal_open_directory"),
                   bagla(*k, s.close, "sd_journal_close"),
                   bagla(*k, s.addMatch, "sd_journal_add_match"),
                   bagla(*k, s.flushMatches, "sd_journal_flush_matches"),
                   bagla(*k, s.seekHead, "sd_journal_seek_head"),
                   bagla(*k, s.seekTail, "sd_journal_seek_tail"),
                   bagla(*k, s.next, "sd_journal_next"),
                   bagla(*k, s.previous, "sd_journal_previous"),
                   bagla(*k, s.realtime, "sd_journal_get_realtime_usec"),
                   bagla(*k, s.queryUnique, "sd_journal_query_unique"),
                   bagla(*k, s.enumerateUnique, "sd_journal_enumerate_available_unique"),
                   bagla(*k, s.restartUnique, "sd_journal_restart_unique"),
                   bagla(*k, s.usage, "sd_journal_get_usage")}) {
      if (h) return h;
    }
    return s;
  }();
  return islevler;
}

std::uint64_t mikrosaniye(OlayAni an) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(an.time_since_epoch()).count();
  return us < 0 ? 0 : static_cast<std::uint64_t>(us);
}

OlayAni an(std::uint64_t us) {
  return OlayAni(std::chrono::duration_cast<OlayAni::duration>(
      std::chrono::microseconds(static_cast<std::int64_t>(us))));
}

// The opened journal, shared by the run's queries; `nesil` tells a query whether it is still the
// one the journal is positioned for.
struct Gunluk {
  Gunluk(const Sd& islevler, SdJournal* journal, std::uint64_t bas)
      : f(islevler), j(journal), pencereBasi(bas) {}
  Gunluk(const Gunluk&) = delete;
  Gunluk& operator=(const Gunluk&) = delete;
  ~Gunluk() { f.close(j); }

  const Sd& f;
  SdJournal* j;
  std::uint64_t pencereBasi;  // microseconds since 1970
  std::uint64_t nesil = 0;

  // Replaces the matches with `eslesmeler` (fields ANDed, values of one field ORed).
  bool eslestir(std::initializer_list<std::string_view> eslesmeler) {
    f.flushMatches(j);
    for (const auto e : eslesmeler) {
      if (f.addMatch(j, e.data(), e.size()) < 0) return false;
    }
    return true;
  }
};

// The records that match, read backwards from the end of the journal down to the window's start.
class KayitAkisi final : public OlayAkisi {
 public:
  KayitAkisi(std::shared_ptr<Gunluk> g) : g_(std::move(g)), nesil_(g_->nesil) {}

  OlayParti Sonraki(std::size_t enCok, bool zamanIste) override {
    OlayParti parti;
    while (!bitti_ && parti.sayi < enCok) {
      if (g_->nesil != nesil_ || g_->f.previous(g_->j) <= 0) {
        bitti_ = true;
        break;
      }
      std::uint64_t us = 0;
      if (g_->f.realtime(g_->j, &us) < 0) continue;  // a damaged record: not known to be in the window
      if (us < g_->pencereBasi) {
        bitti_ = true;
        break;
      }
      ++parti.sayi;
      if (zamanIste && !parti.zaman) parti.zaman = an(us);
    }
    return parti;
  }

 private:
  std::shared_ptr<Gunluk> g_;
  std::uint64_t nesil_;
  bool bitti_ = false;
};

// Events already gathered, newest first.
class ListeAkisi final : public OlayAkisi {
 public:
  explicit ListeAkisi(std::vector<OlayAni> zamanlar) : zamanlar_(std::move(zamanlar)) {}
  OlayParti Sonraki(std::size_t enCok, bool zamanIste) override {
    OlayParti parti;
    parti.sayi = std::min(enCok, zamanlar_.size() - sira_);
    if (zamanIste && parti.sayi > 0) parti.zaman = zamanlar_[sira_];
    sira_ += parti.sayi;
    return parti;
  }

 private:
  std::vector<OlayAni> zamanlar_;
  std::size_t sira_ = 0;
};

struct Acilis {
  std::string eslesme;  // "_BOOT_ID=<id>"
  std::uint64_t ilk = 0;
};

// The start of every boot whose previous boot did not end with a clean shutdown record, newest
// first, from the window's start on.
Beklenen<std::vector<OlayAni>> beklenmedikAcilislar(Gunluk& g) {
  const Sd& f = g.f;
  if (f.queryUnique(g.j, std::string(kAcilisAlani).c_str()) < 0) {
    return Hata::Yeni("komut: açılışlar okunamadı");
  }
  std::vector<Acilis> acilislar;
  f.restartUnique(g.j);
  const void* veri = nullptr;
  std::size_t uzunluk = 0;
  while (f.enumerateUnique(g.j, &veri, &uzunluk) > 0) {
    const std::string_view alan(static_cast<const char*>(veri), uzunluk);
    if (alan.size() > kAcilisAlani.size() + 1 && alan.substr(0, kAcilisAlani.size()) == kAcilisAlani &&
        alan[kAcilisAlani.size()] == '=') {
      acilislar.push_back({std::string(alan), 0});
    }
  }
  std::erase_if(acilislar, [&](Acilis& a) {
    if (!g.eslestir({a.eslesme}) || f.seekHead(g.j) < 0 || f.next(g.j) <= 0) return true;
    return f.realtime(g.j, &a.ilk) < 0;
  });
  std::sort(acilislar.begin(), acilislar.end(),
            [](const Acilis& a, const Acilis& b) { return a.ilk < b.ilk; });
  std::vector<OlayAni> zamanlar;
  for (std::size_t i = 1; i < acilislar.size(); ++i) {
    if (acilislar[i].ilk < g.pencereBasi) continue;
    if (!g.eslestir({acilislar[i - 1].eslesme, kKapanmaKimligi, kOturumYoneticisi}) ||
        f.seekHead(g.j) < 0) {
      return Hata::Yeni("komut: açılış kapanışı okunamadı");
    }
    const int r = f.next(g.j);
    if (r < 0) return Hata::Yeni("komut: açılış kapanışı okunamadı");
    if (r == 0) zamanlar.push_back(an(acilislar[i].ilk));
  }
  std::reverse(zamanlar.begin(), zamanlar.end());
  return zamanlar;
}

class JournalGunlugu final : public OlayGunlugu {
 public:
  explicit JournalGunlugu(std::shared_ptr<Gunluk> g) : g_(std::move(g)) {}

  Beklenen<std::unique_ptr<OlayAkisi>> Sorgula(OlaySorgusu sorgu, bool) override {
    ++g_->nesil;
    bool tamam = false;
    switch (sorgu) {
      case OlaySorgusu::MaviEkran:
        tamam = g_->eslestir({"_TRANSPORT=kernel", "PRIORITY=0", "PRIORITY=1", "PRIORITY=2"});
        break;
      case OlaySorgusu::BeklenmedikKapanma: {
        auto zamanlar = beklenmedikAcilislar(*g_);
        if (!zamanlar) return zamanlar.hata();
        return std::unique_ptr<OlayAkisi>(new ListeAkisi(std::move(*zamanlar)));
      }
      case OlaySorgusu::PlanliKapanma:
        tamam = g_->eslestir({kKapanmaKimligi, kOturumYoneticisi});
        break;
      case OlaySorgusu::KritikHata:
        tamam = g_->eslestir({"PRIORITY=0", "PRIORITY=1", "PRIORITY=2", "PRIORITY=3"});
        break;
    }
    if (!tamam || g_->f.seekTail(g_->j) < 0) return Hata::Yeni("komut: günlük sorgusu açılamadı");
    return std::unique_ptr<OlayAkisi>(new KayitAkisi(g_));
  }

 private:
  std::shared_ptr<Gunluk> g_;
};

class LinuxOlay final : public OlayOkuyucu {
 public:
  explicit LinuxOlay(std::string klasor) : klasor_(std::move(klasor)) {}

  std::string KaynakAdi() override { return "systemd günlüğü"; }

  Beklenen<std::unique_ptr<OlayGunlugu>> Ac(OlayAni simdi) override {
    const auto& f = sd();
    if (!f) return f.hata();
    SdJournal* j = nullptr;
    const int r = klasor_.empty() ? f->open(&j, kSdYalnizYerel | kSdSistem)
                                  : f->openDirectory(&j, klasor_.c_str(), 0);
    if (r < 0 || j == nullptr) return Hata::Yeni("komut: günlük açılamadı");
    auto g = std::make_shared<Gunluk>(*f, j, mikrosaniye(simdi - kOlayPenceresi));
    // Files that could not be opened (no right to read them) are left out silently: a journal
    // with no open file has nothing to read.
    std::uint64_t bayt = 0;
    if (f->usage(j, &bayt) < 0 || bayt == 0) {
      return Hata::Yeni("komut: okunabilen günlük dosyası yok");
    }
    return std::unique_ptr<OlayGunlugu>(new JournalGunlugu(std::move(g)));
  }

 private:
  std::string klasor_;
};

}  // namespace

std::shared_ptr<OlayOkuyucu> LinuxOlayOkuyucu(std::string klasor) {
  return std::make_shared<LinuxOlay>(std::move(klasor));
}

std::shared_ptr<OlayOkuyucu> YerelOlayOkuyucu() { return LinuxOlayOkuyucu({}); }

}  // namespace yorvel::komut
