#include "setup/resources/init_setup_resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside of any namespace.
void InitSetupResources() {
  Q_INIT_RESOURCE(setup);
}
