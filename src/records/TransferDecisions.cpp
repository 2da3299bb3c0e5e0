/*
 * Holds the import/export window's decisions that need no widgets: the question asked before an
 * import, when export and import are allowed, the row-count and progress-bar values, and the
 * places offered for a transfer. The place list comes from parsing a mount table line by line.
 * Removable media and other real disks go into separate lists, each kept free of repeated mount
 * points. The result puts removable media first, then the home folder, then the other disks, and
 * the root folder last. MountedTransferVolumes only reads this machine's mount table and HOME and
 * hands both to TransferVolumes, so that function can be given any text.
 */
#include "records/TransferDecisions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace oruk {

namespace fs = std::filesystem;

namespace {

// The mount table writes blanks, tabs, new lines and backslashes as octal escapes ("\040").
std::string Unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash needs three more characters after it, all octal digits. For example,
        // "a\040b" gives "a b". A lone backslash, or one too near the end, is copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + i + 1, field.begin() + i + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            // The three digits are read in base 8. Then i += 3 plus the loop's own step moves past
            // them.
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// True only for a path strictly below root: "/media/x" is under "/media", but "/media" itself and
// "/mediax" are not.
bool Under(const std::string& path, const char* root) {
    const std::string r = root;
    return path.size() > r.size() && path.compare(0, r.size(), r) == 0 && path[r.size()] == '/';
}

// Disks worth offering besides the removable ones: real devices, not the system's own mounts.
bool OfferedDisk(const std::string& source, const std::string& point) {
    // Only /dev devices count. Loop devices are left out, and so is any source outside /dev, such
    // as tmpfs or proc.
    if (source.rfind("/dev/", 0) != 0 || source.rfind("/dev/loop", 0) == 0)
        return false;
    // A mount at one of these folders, or anywhere below one, is left out.
    for (const char* hidden : {"/boot", "/snap", "/var", "/proc", "/sys", "/run", "/dev", "/usr", "/etc"})
        if (point == hidden || Under(point, hidden))
            return false;
    return true;
}

} // namespace

std::string ImportQuestion(bool replace) {
    return replace ? "執行本功能將會取代現有的資料，原有的資料將刪除而且無法回復！您確定要匯入嗎 ?"
                   : "執行本功能會將資料附加至現有的資料中，您確定要匯入嗎 ?";
}

bool ExportAllowed(bool onExportPage, bool programs, bool records) {
    return onExportPage && (programs || records);
}

bool ImportAllowed(bool onImportPage, bool programs, bool records, bool transferFileListed) {
    return onImportPage && (programs || records) && transferFileListed;
}

std::string TransferCountText(int count) {
    // "%6d", not "%6.0d": a precision of 0 prints nothing at all for 0.
    char buf[32];
    // Width 6 pads with blanks, so 42 gives "[    42]". A count with more than six digits widens
    // the brackets instead of being cut.
    std::snprintf(buf, sizeof buf, "[%6d]", count);
    return buf;
}

int CompletionBarValue(int percent) {
    // The percent is clamped first, so 50 gives 1000, while 150 and -5 give 2000 and 0.
    return std::clamp(percent, 0, 100) * 20;
}

std::vector<TransferVolume> TransferVolumes(std::string_view mounts, const fs::path& home) {
    std::vector<TransferVolume> removable, disks;
    std::istringstream lines{std::string(mounts)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string source, point;
        // Lines with fewer than two fields are skipped. The mount point is the second field, the
        // device the first.
        if (!(fields >> source >> point))
            continue;
        point = Unescape(point);
        // A point mounted more than once is offered only once in its list.
        const auto seen = [&](const std::vector<TransferVolume>& v) {
            return std::any_of(v.begin(), v.end(), [&](const TransferVolume& t) { return t.path == point; });
        };
        // This is checked before OfferedDisk, so mounts under /run/media are offered although /run
        // is otherwise hidden. Their label is the last path part: /media/u/USB gives "USB".
        if (Under(point, "/media") || Under(point, "/run/media")) {
            if (!seen(removable))
                removable.push_back({"[卸除式磁碟] " + fs::path(point).filename().string(), point, true});
        } else if (point != "/" && OfferedDisk(source, point) && !seen(disks)) {
            disks.push_back({"[磁碟] " + point, point, false});
        }
    }
    std::vector<TransferVolume> out = removable;
    // With no home folder, the entry is left out rather than offered with an empty path.
    if (!home.empty())
        out.push_back({"[個人資料夾] " + home.string(), home, false});
    out.insert(out.end(), disks.begin(), disks.end());
    out.push_back({"[系統磁碟] /", "/", false});
    return out;
}

std::vector<TransferVolume> MountedTransferVolumes() {
    std::ifstream in("/proc/self/mounts");
    std::stringstream text;
    text << in.rdbuf();
    const char* home = std::getenv("HOME");
    return TransferVolumes(text.str(), home ? fs::path(home) : fs::path());
}

} // namespace oruk
