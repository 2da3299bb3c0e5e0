/*
 * Decides whether a working directory already holds a practice, and fills one from the installed
 * data. HoldsPractice only checks, without regard to letter case, whether any of five known file
 * names is present. ProvisionWorkDir creates the directory, refreshes the template and the two
 * reference databases when they are missing or older than the installed copies, then copies the
 * picture folder tree without replacing anything already there. It returns every file whose copy
 * it counted as written.
 */
#include "db/Provisioning.h"

#include "core/FileOps.h"
#include "db/Schema.h"
#include "db/ServerDatabase.h"

namespace oruk {

namespace fs = std::filesystem;

bool HoldsPractice(const fs::path& workDir) {
    for (const char* name :
         {dbfiles::Main, dbfiles::Fresh, dbfiles::Previous, dbfiles::Old, kMainDatabaseSettingFile})
        if (FileExistsNoCase(workDir, name))
            return true;
    return false;
}

std::vector<fs::path> ProvisionWorkDir(const fs::path& workDir, const fs::path& installedDataDir) {
    std::vector<fs::path> written;
    fs::create_directories(workDir);
    std::error_code ec;
    for (const char* name : {dbfiles::Template, dbfiles::Texts, dbfiles::Programs}) {
        const fs::path source = installedDataDir / name;
        // A file the installation does not hold is skipped and not reported.
        if (!fs::is_regular_file(source, ec))
            continue;
        const auto present = FindFileNoCase(workDir, name);
        bool copy = !present;
        if (present) {
            const auto installedTime = fs::last_write_time(source, ec);
            const auto presentTime = fs::last_write_time(*present, ec);
            // If a time cannot be read, ec is set and the present copy is kept; equal times keep
            // it as well.
            copy = !ec && installedTime > presentTime;
        }
        const fs::path target = present ? *present : workDir / name;
        // A copy counts as written only when CopyFileAtomically returns 0.
        if (copy && CopyFileAtomically(source, target) == 0)
            written.push_back(target);
    }
    const fs::path pictures = installedDataDir / dbfiles::PictureFolder;
    if (fs::is_directory(pictures, ec)) {
        for (auto it = fs::recursive_directory_iterator(pictures, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::path target = workDir / dbfiles::PictureFolder / fs::relative(it->path(), pictures, ec);
            if (it->is_directory(ec)) {
                fs::create_directories(target, ec);
            } else if (!fs::exists(target, ec)) {
                fs::create_directories(target.parent_path(), ec);
                if (CopyFileAtomically(it->path(), target) == 0)
                    written.push_back(target);
            }
        }
    }
    return written;
}

} // namespace oruk
