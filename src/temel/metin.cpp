#include "temel/metin.h"
