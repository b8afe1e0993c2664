// The suite's main registers with the key store the way the agent's does, so that the keyring is
// read through a copy of this program as it is in the agent.
#include <gtest/gtest.h>

#include "anahtar/anahtar.h"

int main(int argc, char** argv) {
  if (auto kod = yorvel::anahtar::GizliOkuyucuKopyasi(argc, argv)) return *kod;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
