#include "relay/depo/pg_sunucu.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "relay/depo/pg.h"

namespace yorvel::relay::test {
namespace {

constexpr const char* kBinDizini = "/usr/lib/postgresql/15/bin";

std::string nedenMetni;

int kabuk(const std::string& komut) { return std::system(komut.c_str()); }

}  // namespace

PgSunucu* PgSunucu::Ortak() {
  static std::unique_ptr<PgSunucu> sunucu = [] {
    std::unique_ptr<PgSunucu> s(new PgSunucu());
    if (Hata h = s->baslat()) {
      nedenMetni = h.Metin();
      return std::unique_ptr<PgSunucu>();
    }
    return s;
  }();
  return sunucu.get();
}

const std::string& PgSunucu::Neden() { return nedenMetni; }

Hata PgSunucu::baslat() {
  if (::access((std::string(kBinDizini) + "/pg_ctl").c_str(), X_OK) != 0) {
    return Hata::Yeni(std::string("PostgreSQL yok (") + kBinDizini + "/pg_ctl): postgresql paketi kurulu değil");
  }
  // The server refuses to run as root: then it runs as the package's own user in a folder it owns.
  if (::geteuid() == 0) {
    const passwd* p = ::getpwnam("postgres");
    if (p == nullptr) return Hata::Yeni("root olarak çalışılıyor ve postgres kullanıcısı yok");
    if (::chown(dizin_.Yol().c_str(), p->pw_uid, p->pw_gid) != 0) return Hata::Yeni("geçici dizin devredilemedi");
    kullanici_ = "setpriv --reuid=" + std::to_string(p->pw_uid) + " --regid=" + std::to_string(p->pw_gid) +
                 " --clear-groups ";
  }
  const std::string veri = dizin_.Yol("veri"), gunluk = dizin_.Yol("gunluk");
  if (kabuk(kullanici_ + kBinDizini + "/initdb -D " + veri + " -A trust -U yorvel -N -E UTF8 --locale=C >" +
            dizin_.Yol("initdb.txt") + " 2>&1") != 0) {
    return Hata::Yeni("initdb başarısız: " + dizin_.Yol("initdb.txt"));
  }
  // Durability is not what these tests are about: no fsync keeps them quick.
  if (kabuk(kullanici_ + kBinDizini + "/pg_ctl -D " + veri + " -l " + gunluk + " -o \"-k " + dizin_.Yol() +
            " -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off\" -w start"
            " >/dev/null 2>&1") != 0) {
    return Hata::Yeni("pg_ctl start başarısız: " + gunluk);
  }
  calisiyor_ = true;
  return {};
}

PgSunucu::~PgSunucu() {
  if (calisiyor_) {
    (void)kabuk(kullanici_ + kBinDizini + "/pg_ctl -D " + dizin_.Yol("veri") + " stop -m immediate >/dev/null 2>&1");
  }
}

std::string PgSunucu::Adres(const std::string& veritabani) const {
  return "postgresql:///" + veritabani + "?host=" + dizin_.Yol() + "&user=yorvel";
}

Hata PgSunucu::Calistir(const std::string& sql) {
  auto b = pg::Baglanti::Ac(Adres("postgres"));
  if (!b) return b.hata();
  return b->Komut(sql.c_str());
}

std::string PgSunucu::YeniVeritabani() {
  const std::string ad = "test_" + std::to_string(::getpid()) + "_" + std::to_string(++sayac_);
  Hata h = Calistir("CREATE DATABASE " + ad);
  EXPECT_FALSE(h) << h.Metin();
  return Adres(ad);
}

}  // namespace yorvel::relay::test
