#pragma once
#include "display/back_end.h"
namespace orvane::display {
class GlBackEnd {};
}  // namespace orvane::display
