// The installation run into a private home.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "ev.h"

namespace yorvel::ajan {
namespace {

using test::Ev;
using test::Yorvel;

// Returns the whole file as bytes, or an empty string when it cannot be opened.
std::string oku(const std::string& yol) {
  std::ifstream f(yol, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Returns the permission bits, including the setuid, setgid and sticky bits. It returns 0 when
// stat fails, so a missing file fails the 0755 check instead of crashing the test.
unsigned mod(const std::string& yol) {
  struct stat st {};
  if (::stat(yol.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

TEST(Kurulum, KopyaRaporVeOtomatikBaslatma) {
  Ev e;
  std::ofstream(e.kok.Yol("kurulum")) << "kurum-anahtari\n";
  auto b = test::Calistir(Yorvel({"--kur", "--otomatik-baslat", "--anahtar-dosya", e.kok.Yol("kurulum")}), e.ortam);
  ASSERT_EQ(b.kod, 0) << b.hata;
  std::istringstream satirlar(b.cikti);
  std::vector<std::string> s;
  for (std::string l; std::getline(satirlar, l);) s.push_back(l);
  ASSERT_EQ(s.size(), 8u) << b.cikti;
  EXPECT_EQ(s[0], "Kurulum tamamlandı.");
  EXPECT_EQ(s[1], "  Kurulan konum : " + e.KurulanDosya());
  EXPECT_EQ(s[2], "  Ad alanı      : kurumsal (kurulum anahtarı kaydedildi)");
  EXPECT_EQ(s[3].rfind("  Parmak izi    : ", 0), 0u);
  // size() counts bytes, so the expected length is the prefix, 12 bytes of fingerprint and the
  // UTF-8 bytes of the ellipsis.
  EXPECT_EQ(s[3].size(), std::string("  Parmak izi    : ").size() + 12 + std::string("…").size());
  EXPECT_EQ(s[4], "");
  EXPECT_EQ(s[5], "  Otomatik başlatma: AÇIK — uygulama her oturum açılışında arka planda başlar.");
  EXPECT_EQ(s[6], "Vori destek istemcisi bir sonraki oturum açılışında otomatik başlar.");
  EXPECT_EQ(s[7], "Şimdi başlatmak için uygulamayı yeniden çalıştırın.");

  EXPECT_EQ(mod(e.KurulanDosya()), 0755u);
  // The installed copy must be byte for byte the program under test.
  EXPECT_EQ(oku(e.KurulanDosya()), oku(YORVEL_PROGRAMI));
  // No temporary ".yeni" copy may remain after a successful install.
  EXPECT_FALSE(std::filesystem::exists(e.KurulanDosya() + ".yeni"));
  const std::string girdi = oku(e.BaslatmaGirdisi());
  EXPECT_NE(girdi.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(girdi.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(girdi.find("\nExec=\"" + e.KurulanDosya() + "\"\n"), std::string::npos) << girdi;
  EXPECT_FALSE(std::filesystem::exists(e.BaslatmaGirdisi() + ".tmp"));

  // Again, without start at logon and with an empty key: the entry and the setup key go.
  std::ofstream(e.kok.Yol("bos")) << "\n";
  // A key file holding only a newline counts as no key, which turns the installation into the
  // individual kind and removes the saved setup key.
  b = test::Calistir(Yorvel({"--kur", "--anahtar-dosya", e.kok.Yol("bos")}), e.ortam);
  ASSERT_EQ(b.kod, 0) << b.hata;
  EXPECT_NE(b.cikti.find("  Ad alanı      : bireysel (kurulum anahtarı girilmedi)\n"), std::string::npos);
  EXPECT_NE(b.cikti.find("  Otomatik başlatma: kapalı (açmak için --kur --otomatik-baslat)\n"
                         "Destek almanız gerektiğinde uygulamayı çalıştırın; erişim kodu penceresi açılır.\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(e.BaslatmaGirdisi()));
  EXPECT_FALSE(std::filesystem::exists(e.AnahtarDizini() + "/kurulum"));

  // Run from the installed copy itself: nothing to copy, same report.
  b = test::Calistir({e.KurulanDosya(), "--kur", "--anahtar-dosya", e.kok.Yol("bos")}, e.ortam);
  // The same report is expected even though source and destination are the same file.
  EXPECT_EQ(b.kod, 0) << b.hata;
  EXPECT_NE(b.cikti.find("  Kurulan konum : " + e.KurulanDosya() + "\n"), std::string::npos);
}

TEST(Kurulum, BaslatmaSatirindaOzelKarakterlerKacirilir) {
  // The home folder name carries '$', '"', '\\' and '%', so every installed path contains
  // characters that the autostart Exec line must escape.
  Ev e("ev $HOME \"t\" \\ %");
  std::ofstream(e.kok.Yol("bos")) << "";
  const auto b =
      test::Calistir(Yorvel({"--kur", "--otomatik-baslat", "--anahtar-dosya", e.kok.Yol("bos")}), e.ortam);
  ASSERT_EQ(b.kod, 0) << b.hata;
  // Inside the quotes '$', '"' and '\\' take a backslash and '%' is doubled; then every backslash
  // is escaped once more for the string value.
  const std::string beklenen = "\nExec=\"" + e.kok.Yol("") + "/ev \\\\$HOME \\\\\"t\\\\\" \\\\\\\\ %%" +
                               "/.local/share/Programs/VelnorYorvel/yorvel\"\n";
  const std::string girdi = oku(e.BaslatmaGirdisi());
  EXPECT_NE(girdi.find(beklenen), std::string::npos) << girdi << "\n" << beklenen;
}

// Each case feeds standard input through Calistir. A nullopt gives /dev/null, so the prompt meets
// EOF at once, and the run exits with 1 and logs the failure.
TEST(Kurulum, AnahtarGirdidenOkunur) {
  const struct {
    std::optional<std::string> girdi;
    int kod;
    const char* beklenen;  // in the output (kod 0) or in the log (kod 1)
  } durumlar[] = {
      {std::string("  gizli-anahtar  \nfazlasi\n"), 0, "kurumsal (kurulum anahtarı kaydedildi)"},
      {std::string("son-satir-sonu-yok"), 0, "kurumsal (kurulum anahtarı kaydedildi)"},
      {std::string("\n"), 0, "bireysel (kurulum anahtarı girilmedi)"},
      {std::nullopt, 1, "msg=\"kurulum başarısız\" hata=\"kurulum anahtarı alınamadı: EOF\""},
  };
  for (const auto& c : durumlar) {
    SCOPED_TRACE(c.beklenen);
    Ev e;
    const auto b = test::Calistir(Yorvel({"--kur"}), e.ortam, c.girdi);
    EXPECT_EQ(b.kod, c.kod) << b.hata;
    // The prompt must come first in the output in every case, including the failing one.
    EXPECT_EQ(b.cikti.rfind("Kurulum anahtarı (yoksa boş bırakın): ", 0), 0u) << b.cikti;
    EXPECT_NE((c.kod == 0 ? b.cikti : b.hata).find(c.beklenen), std::string::npos) << b.cikti << b.hata;
    // The installed file exists exactly when the run succeeded.
    EXPECT_EQ(std::filesystem::exists(e.KurulanDosya()), c.kod == 0);
  }
}

TEST(Kurulum, BasarisizKopyaYarimDosyaBirakmaz) {
  Ev e;
  // A folder in place of the installed file: the rename fails after the copy was written.
  std::filesystem::create_directories(e.KurulanDosya() + "/dolu");
  std::ofstream(e.kok.Yol("bos")) << "";
  const auto b = test::Calistir(Yorvel({"--kur", "--anahtar-dosya", e.kok.Yol("bos")}), e.ortam);
  // When the rename fails, the exit code is 1, the log names rename, no ".yeni" file is left
  // behind and nothing is written to the output.
  EXPECT_EQ(b.kod, 1);
  EXPECT_NE(b.hata.find("msg=\"kurulum başarısız\" hata=\"kurulum kopyalanamadı: taşınamadı: rename "),
            std::string::npos)
      << b.hata;
  EXPECT_FALSE(std::filesystem::exists(e.KurulanDosya() + ".yeni"));
  EXPECT_EQ(b.cikti, "");
}

// The installation on a pseudo-terminal: what the terminal shows, and its echo setting.
class Terminal {
 public:
  // forkpty gives the child a new pseudo-terminal as its controlling terminal and standard
  // streams, and usta_ is the master side. The environment is built before the fork. If forkpty
  // fails, pid_ is -1 and usta_ stays -1.
  explicit Terminal(const Ev& e) {
    const auto ortam = test::OrtamKur(e.ortam);
    std::vector<char*> envp;
    for (const auto& o : ortam) envp.push_back(const_cast<char*>(o.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(YORVEL_PROGRAMI), const_cast<char*>("--kur"), nullptr};
    pid_ = ::forkpty(&usta_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      ::execve(argv[0], argv, envp.data());
      ::_exit(127);
    }
  }
  // durum_ is still negative only if Bitir never reaped the child, so only then is the child
  // killed here.
  ~Terminal() {
    if (pid_ > 0 && durum_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (usta_ >= 0) ::close(usta_);
  }

  // Reads what the terminal shows until `parca` appears (or the child is gone, or 30 s pass).
  bool Bekle(const std::string& parca) {
    const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ekran_.find(parca) == std::string::npos) {
      if (std::chrono::steady_clock::now() > son) return false;
      pollfd p{usta_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char tampon[512];
      const ssize_t n = ::read(usta_, tampon, sizeof tampon);
      if (n <= 0) return false;  // EIO once the child has closed the terminal
      ekran_.append(tampon, static_cast<size_t>(n));
    }
    return true;
  }
  // Bytes written to the master reach the child as typed input. ASSERT_EQ works here because the
  // method returns void.
  void Yaz(const std::string& s) { ASSERT_EQ(::write(usta_, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  // Reads the terminal settings through the master, which shows whether the program has switched
  // off echo on its side.
  bool Yansitiyor() const {
    termios t{};
    EXPECT_EQ(::tcgetattr(usta_, &t), 0);
    return (t.c_lflag & ECHO) != 0;
  }
  // Waits for a text the program never writes, so it keeps reading until the terminal closes or 30
  // s pass. Draining the output keeps the child from blocking on writes, and only then does the
  // blocking waitpid run.
  int Bitir() {
    Bekle("\x01bitmeyen");
    ::waitpid(pid_, &durum_, 0);
    return durum_;
  }
  const std::string& Ekran() const { return ekran_; }

 private:
  pid_t pid_ = -1;
  int usta_ = -1;
  int durum_ = -1;
  std::string ekran_;
};

TEST(Kurulum, TerminaldenAnahtarYansitilmadanOkunur) {
  const std::string istem = "Kurulum anahtarı (yoksa boş bırakın): ";
  {
    Ev e;
    Terminal t(e);
    ASSERT_TRUE(t.Bekle(istem)) << t.Ekran();
    // Echo must already be off when the prompt shows, so the typed key is never displayed.
    EXPECT_FALSE(t.Yansitiyor());
    t.Yaz("terminalden-gizli-anahtar\n");
    const int durum = t.Bitir();
    ASSERT_TRUE(WIFEXITED(durum)) << t.Ekran();
    EXPECT_EQ(WEXITSTATUS(durum), 0) << t.Ekran();
    EXPECT_EQ(t.Ekran().find("terminalden-gizli-anahtar"), std::string::npos) << t.Ekran();
    // The prompt must be followed directly by the line break and then the completion message, with
    // no key text between them.
    EXPECT_NE(t.Ekran().find(istem + "\r\nKurulum tamamlandı."), std::string::npos) << t.Ekran();
    EXPECT_NE(t.Ekran().find("kurumsal (kurulum anahtarı kaydedildi)"), std::string::npos);
    // Echo must be back on after a normal finish.
    EXPECT_TRUE(t.Yansitiyor());
  }
  {
    // Interrupted at the prompt: the program ends by the signal, and the terminal echoes again.
    Ev e;
    Terminal t(e);
    ASSERT_TRUE(t.Bekle(istem)) << t.Ekran();
    ASSERT_FALSE(t.Yansitiyor());
    t.Yaz("yarim");
    // 0x03 is the default interrupt character, so the terminal sends SIGINT to the child rather
    // than passing the byte on as input.
    t.Yaz(std::string(1, '\x03'));
    const int durum = t.Bitir();
    // The child must end through the signal itself, not through a normal exit.
    ASSERT_TRUE(WIFSIGNALED(durum)) << t.Ekran();
    EXPECT_EQ(WTERMSIG(durum), SIGINT);
    // Echo must be on again even though the program was ended by SIGINT.
    EXPECT_TRUE(t.Yansitiyor());
    EXPECT_EQ(t.Ekran().find("yarim"), std::string::npos) << t.Ekran();
  }
}

}  // namespace
}  // namespace yorvel::ajan
