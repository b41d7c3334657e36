#include "batch/flag_scope.h"

namespace kestrova {

bool LoadingSettings = false;

} // namespace kestrova
