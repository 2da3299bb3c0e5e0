#pragma once

#include <filesystem>
#include <optional>
#include <string>

class QSaveFile;

namespace oruk {

// The working directory's files are named without regard to letter case (as on the system the
// files come from): "ORUK.mdb" and "oruk.mdb" are the same file.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& dir,
                                                    const std::string& name);
bool FileExistsNoCase(const std::filesystem::path& dir, const std::string& name);

// The rollback journal SQLite keeps beside a database while it writes (left behind by a stop).
std::filesystem::path JournalOf(const std::filesystem::path& database);

// Renames dir/from to dir/to; fails (returns false, changes nothing) when the target exists.
// A journal left beside the database moves with it: it belongs to that file and would otherwise
// be played back into whatever file takes the old name.
bool MoveNoReplace(const std::filesystem::path& dir, const std::string& from, const std::string& to);

// Copies a file through a temporary name and a rename, so the target is either the old file or the
// complete copy. Returns 0 on success, else the errno of the failing step.
int CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

// The operator's words for a failed write or sync (errno): disk full, disk error, read-only, no
// rights, with the system's own words after them.
std::string WriteErrorWords(int error);

// Ends a QSaveFile: its target is replaced only when every byte reached the disk. Qt's commit()
// alone reports success when its last flush or the sync fails, leaving a cut file in place of the
// earlier one. On failure the temporary file is dropped, the earlier file stays, error says why.
bool CommitSaveFile(QSaveFile& file, std::string& error);
// Replaces a small text file whole (written, synced, renamed into place); false when it could not,
// and the earlier file stays.
bool WriteSmallTextFile(const std::filesystem::path& file, const std::string& content);
// The words for a QSaveFile that failed (to open, say).
std::string SaveFileErrorWords(const QSaveFile& file);

// Removes a file, clearing its read-only attribute first; a missing file is fine.
bool RemoveFileForce(const std::filesystem::path& file);

// What a path names, following links (a link to a FIFO is a FIFO). Only stat is used, so asking
// never opens (and never blocks on) a FIFO or a device.
enum class PathKind { Missing, Regular, Directory, Fifo, Device, Socket, Other };
PathKind KindOfPath(const std::filesystem::path& path);
// Nothing but a regular file is ever replaced: an output path must be missing or a regular file.
inline bool MayWriteFile(const std::filesystem::path& path) {
    const PathKind k = KindOfPath(path);
    return k == PathKind::Missing || k == PathKind::Regular;
}
// "a directory", "a FIFO", "a device", ... for messages.
const char* PathKindName(PathKind kind);

// Attaching a file read-only (a URI, so SQLite never writes to it).
std::string ReadOnlyUri(const std::filesystem::path& file);

} // namespace oruk
