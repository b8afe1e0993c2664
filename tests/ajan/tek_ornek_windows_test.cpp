// The single-instance lock on Windows is the ownership of the named mutex: a handle that a losing
// starter still holds does not keep the lock, and the mutex of an owner that ended without
// releasing it is taken over.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "ajan/tek_ornek.h"
#include "ortak/hata_eslesme.h"

namespace yorvel::ajan {
namespace {

TEST(TekOrnekKilidiWindows, KaybedeninTutamagiKilidiTutmaz_TerkedilenKilitAlinir) {
  TekOrnekKilidi ilk = tekOrnekKilitle();
  ASSERT_TAMAM(ilk.hata);
  ASSERT_TRUE(ilk.birak);
  // A starter that lost still has the mutex open while the first one exits.
  HANDLE kaybeden = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\VelnorYorvel");
  ASSERT_NE(kaybeden, nullptr);
  ilk.birak();
  TekOrnekKilidi ucuncu = tekOrnekKilitle();
  EXPECT_TRUE(ucuncu.birak) << ucuncu.hata.Metin();
  EXPECT_FALSE(ucuncu.baskaOrnekVar);
  if (ucuncu.birak) ucuncu.birak();
  CloseHandle(kaybeden);

  // An owner whose thread ended without releasing the mutex.
  std::thread([] {
    HANDLE m = CreateMutexW(nullptr, FALSE, L"Local\\VelnorYorvel");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    // m stays open and owned: the thread's end abandons it.
  }).join();
  TekOrnekKilidi sonraki = tekOrnekKilitle();
  EXPECT_TRUE(sonraki.birak) << sonraki.hata.Metin();
  if (sonraki.birak) sonraki.birak();
}

}  // namespace
}  // namespace yorvel::ajan
