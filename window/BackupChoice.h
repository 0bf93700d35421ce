// The backup a command works on, picked through the file dialog: an archive,
// a directory ("Use This Directory"), or any file of a backup directory,
// which stands for its directory.
#pragma once

#include "platform/ui/seam.h"

#include <optional>
#include <string>

// `dialog` as the caller keeps it, with the title given; nothing when the
// dialog is cancelled.
std::optional<std::string> ChooseBackup(ui::FileDialogSettings dialog, const std::string& title);
