#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace oruk {

// What the import/export window decides, apart from drawing it.

inline constexpr const char* kExportQuestion =
    "請確定目的地的磁片或磁碟空間容量許可，確定匯出資料，請按確認鍵。";
// The question before an import, by mode.
std::string ImportQuestion(bool replace);

// "資料匯出" works on the export page with a data set ticked; "匯入資料" on the import page with a
// data set ticked and a transfer file in the chosen folder.
bool ExportAllowed(bool onExportPage, bool programs, bool records);
bool ImportAllowed(bool onImportPage, bool programs, bool records, bool transferFileListed);

// A list's row count as the window shows it: "[" + six places + "]"; a count of 0 shows its digit.
std::string TransferCountText(int count);

// The completion bar runs to 2000; the transfer reports percent.
int CompletionBarValue(int percent);

// A place to export to or import from: a mounted volume or the home folder.
struct TransferVolume {
    std::string label;
    std::filesystem::path path;
    bool removable = false;
};

// The places offered, from a mount table in the form of /proc/self/mounts: removable media (mounted
// under /media or /run/media) first, then the home folder, then the other disks, last the root folder.
std::vector<TransferVolume> TransferVolumes(std::string_view mounts, const std::filesystem::path& home);
// The same from this machine's mount table and home folder.
std::vector<TransferVolume> MountedTransferVolumes();

} // namespace oruk
