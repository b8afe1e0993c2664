#include "protokol/mesaj.h"
