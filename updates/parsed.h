#pragma once

// Moved to base/, beside the other cross-cutting helpers.
#include "base/parsed.h"
