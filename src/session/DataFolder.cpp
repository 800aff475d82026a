#include "session/DataFolder.h"
