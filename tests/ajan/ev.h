// A private home for a run of the yorvel program: HOME, the XDG folders and the runtime folder
// under one temporary folder, and no desktop (so no dialogs).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ortak/cocuk_surec_linux.h"
#include "ortak/gecici_dizin.h"

namespace yorvel::ajan::test {

using yorvel::test::Akis;
using yorvel::test::Calistir;
using yorvel::test::Cocuk;
using yorvel::test::OrtamDegisikligi;
using yorvel::test::OrtamKur;

struct Ev {
  yorvel::test::GeciciDizin kok;
  std::string ev;  // by default with a blank, which every path below then holds
  std::string calisma = kok.Yol("calisma");
  OrtamDegisikligi ortam;

  explicit Ev(const std::string& evAdi = "ev dizini") : ev(kok.Yol(evAdi)) {
    std::filesystem::create_directories(ev);
    std::filesystem::create_directories(calisma);
    std::filesystem::permissions(calisma, std::filesystem::perms::owner_all);
    ortam = {{"HOME", ev},
             {"XDG_RUNTIME_DIR", calisma},
             {"XDG_DATA_HOME", std::nullopt},
             {"XDG_CONFIG_HOME", std::nullopt},
             {"XDG_CACHE_HOME", std::nullopt},
             {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
             {"DISPLAY", std::nullopt},
             {"WAYLAND_DISPLAY", std::nullopt},
             {"VORI_GELISTIRME", std::nullopt}};
  }
  std::string AnahtarDizini() const { return ev + "/.local/share/VelnorVori"; }
  std::string KurulanDosya() const { return ev + "/.local/share/Programs/VelnorYorvel/yorvel"; }
  std::string BaslatmaGirdisi() const { return ev + "/.config/autostart/VelnorYorvel.desktop"; }

  // The agent road against an address where no relay listens.
  OrtamDegisikligi AjanOrtami() const {
    OrtamDegisikligi o = ortam;
    o["VORI_GELISTIRME"] = "1";
    return o;
  }
};

inline std::vector<std::string> Yorvel(std::vector<std::string> arg) {
  arg.insert(arg.begin(), YORVEL_PROGRAMI);
  return arg;
}

inline std::vector<std::string> AjanArgumanlari(std::vector<std::string> ek = {}) {
  std::vector<std::string> arg = {YORVEL_PROGRAMI, "--relay=wss://127.0.0.1:9/vori/ws"};
  arg.insert(arg.end(), ek.begin(), ek.end());
  return arg;
}

}  // namespace yorvel::ajan::test
