#include "fmkeep/resources/init_fmkeep_resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside of any namespace.
void InitFmkeepResources() {
  Q_INIT_RESOURCE(fmkeep);
}
