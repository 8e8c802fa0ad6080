#include "photos/path_intake.h"
