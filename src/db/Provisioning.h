#pragma once

#include <filesystem>
#include <vector>

namespace oruk {

// Fills a working directory from the installed data as an installation does: the template
// "MeSpa_60.mdb", the reference databases "orukTW.mdb" and "orukMTW.mdb" and the "Data" picture
// folder. Files already present are kept, except the reference databases and the template, which
// are replaced when the installed copy is newer (they are read-only content of the installation).
// Returns the files written. Throws std::filesystem::filesystem_error when the directory cannot be made.
// Whether workDir already holds a practice: a main database (or one waiting to become it) or the
// setting that names a server's. An empty folder (a network share that is not mounted, a mistyped
// path) does not: it is set up only on request, never as a side effect of opening it.
bool HoldsPractice(const std::filesystem::path& workDir);

std::vector<std::filesystem::path> ProvisionWorkDir(const std::filesystem::path& workDir,
                                                    const std::filesystem::path& installedDataDir);

} // namespace oruk
