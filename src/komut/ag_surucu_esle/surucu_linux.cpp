// Linux has no drive letters: there is no mapping service, and the command answers
// "desteklenmiyor".
#include "komut/ag_surucu_esle/surucu.h"

namespace yorvel::komut {

std::shared_ptr<SurucuServisi> YerelSurucuServisi() { return nullptr; }

}  // namespace yorvel::komut
