#include "batch/flag_scope.h"

namespace kestrova {

Boolean LoadingSettings = false;

} // namespace kestrova
