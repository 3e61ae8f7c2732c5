// The unit Util: the small services that the rest of the program leans on.
#pragma once

#include "app/model/data_window.h"
#include "app/model/record_services.h"
#include "app/model/ui_seam.h"
#include "app/model/util_files.h"
#include "app/model/util_program.h"
#include "app/model/util_settings.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
