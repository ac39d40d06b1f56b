#include "screens/pending.h"

