/*
 * Checks loading a shared library from a list of candidate names and looking up typed functions in
 * it. Also checks that moving an Fd hands its descriptor over, so it is closed once.
 */
#include "platform/kitaplik_linux.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "platform/fd_linux.h"

namespace yorvel::platform {
namespace {

TEST(Kitaplik, YuklenenKitaplikVeIslevi) {
  // The first name does not exist, so success means the later names in the list are tried.
  auto libc = KitaplikYukle({"libbulunmayan-yorvel.so.9", "libc.so.6"});
  ASSERT_TRUE(libc) << libc.hata().Metin();
  auto uzunluk = KitaplikIslevi<std::size_t (*)(const char*)>(*libc, "strlen");
  ASSERT_TRUE(uzunluk);
  EXPECT_EQ((*uzunluk)("yorvel"), 6u);
  EXPECT_FALSE(KitaplikIslevi<void (*)()>(*libc, "yorvel_olmayan_islev"));
}

TEST(Kitaplik, BulunmayanKitaplikHataVerir) {
  auto yok = KitaplikYukle({"libbulunmayan-yorvel.so.9"});
  ASSERT_FALSE(yok);
  EXPECT_NE(yok.hata().Metin().find("libbulunmayan-yorvel.so.9"), std::string::npos);
  EXPECT_FALSE(KitaplikSembolu(nullptr, "strlen"));
}

TEST(Fd, TasinincaBirKezKapanir) {
  int uclar[2];
  ASSERT_EQ(pipe(uclar), 0);
  Fd okur(uclar[0]);
  {
    Fd yazar(uclar[1]);
    Fd tasinan(std::move(yazar));
    EXPECT_FALSE(yazar);
    EXPECT_EQ(tasinan.Al(), uclar[1]);
  }
  // The write end was closed once: the reader sees the end of the stream.
  char c;
  // read returns 0 only when every write end is closed; an open one would leave this call blocked.
  EXPECT_EQ(read(okur.Al(), &c, 1), 0);
}

}  // namespace
}  // namespace yorvel::platform
