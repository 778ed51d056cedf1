// The selection scratch files live in common/ (the find dialog uses them too).
#pragma once
#include "common/destinations/scratch_file.h"
