#pragma once
// Drives and DOS paths: everything of platform/dosfs in one include.

#include "platform/dosfs/dos_file.h"
#include "platform/dosfs/dos_path.h"
#include "platform/dosfs/drive_info.h"
#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/module_file.h"
#include "platform/dosfs/temp_file.h"
#include "platform/dosfs/windows_dir.h"
#include "platform/dosfs/windows_version.h"
