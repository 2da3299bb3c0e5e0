/*
 * Table-driven checks of the transfer page's decisions and texts. They cover when the export and
 * import buttons are enabled from the page, the two ticks and a listed transfer file, how counts
 * are padded, and how a percent maps onto the completion bar. They also cover the question asked
 * for append and for replace, and the order of the folders offered from a mount table.
 */
#include "records/TransferDecisions.h"

#include <gtest/gtest.h>
#include <tuple>

namespace oruk::test {
namespace {

TEST(TransferDecisions, ButtonsFollowThePageTheTicksAndTheTransferFile) {
    // page, programs, records, file listed -> export allowed, import allowed
    const std::tuple<bool, bool, bool, bool, bool, bool> cases[] = {
        {true, false, false, true, false, false},  {true, true, false, false, true, false},
        {true, false, true, true, true, false},    {false, true, false, true, false, true},
        {false, false, true, true, false, true},   {false, true, true, false, false, false},
        {false, false, false, true, false, false},
    };
    // Import is asked with the page flag inverted, so each row is one page: on the export page
    // export needs either tick and import is off, on the import page import needs a tick and a
    // listed file.
    for (const auto& [exportPage, programs, records, listed, exportOn, importOn] : cases) {
        EXPECT_EQ(ExportAllowed(exportPage, programs, records), exportOn)
            << exportPage << programs << records;
        EXPECT_EQ(ImportAllowed(!exportPage, programs, records, listed), importOn)
            << exportPage << programs << records << listed;
    }
}

TEST(TransferDecisions, CountsBarAndQuestions) {
    // Counts are right-aligned in six places inside brackets; a wider number widens the bracket
    // and is not cut.
    EXPECT_EQ(TransferCountText(0), "[     0]");
    EXPECT_EQ(TransferCountText(7), "[     7]");
    EXPECT_EQ(TransferCountText(1234567), "[1234567]");
    // The bar runs from 0 to 2000 at 20 steps per percent, so 55 gives 1100, and stops at 2000
    // above 100.
    EXPECT_EQ(CompletionBarValue(0), 0);
    EXPECT_EQ(CompletionBarValue(55), 1100);
    EXPECT_EQ(CompletionBarValue(100), 2000);
    EXPECT_EQ(CompletionBarValue(140), 2000);
    EXPECT_EQ(ImportQuestion(false), "執行本功能會將資料附加至現有的資料中，您確定要匯入嗎 ?");
    EXPECT_EQ(ImportQuestion(true),
              "執行本功能將會取代現有的資料，原有的資料將刪除而且無法回復！您確定要匯入嗎 ?");
}

TEST(TransferDecisions, RemovableMediaComeFirstThenHomeThenDisks) {
    // Pseudo file systems, the loop device, the boot partition and the repeated mount are left
    // out, and the octal escape for a space in a mount point is turned back into a space.
    const char* mounts = "proc /proc proc rw 0 0\n"
                         "/dev/sda2 / ext4 rw 0 0\n"
                         "/dev/sda1 /boot/efi vfat rw 0 0\n"
                         "/dev/sdb1 /srv/data ext4 rw 0 0\n"
                         "tmpfs /run tmpfs rw 0 0\n"
                         "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
                         "/dev/sdc1 /media/amy/USB\\040STICK vfat rw 0 0\n"
                         "/dev/sdd1 /run/media/amy/CARD exfat rw 0 0\n"
                         "/dev/sdc1 /media/amy/USB\\040STICK vfat rw 0 0\n";
    // Removable mounts come first in table order, then the home folder, then other disks, with the
    // root last even though the table lists it earlier.
    const auto v = TransferVolumes(mounts, "/home/amy");
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].path, "/media/amy/USB STICK");
    EXPECT_EQ(v[0].label, "[卸除式磁碟] USB STICK");
    EXPECT_TRUE(v[0].removable);
    EXPECT_EQ(v[1].path, "/run/media/amy/CARD");
    EXPECT_EQ(v[2].path, "/home/amy");
    EXPECT_EQ(v[2].label, "[個人資料夾] /home/amy");
    EXPECT_FALSE(v[2].removable);
    EXPECT_EQ(v[3].path, "/srv/data");
    EXPECT_EQ(v[4].path, "/");

    // Without a readable mount table the home folder and the root remain.
    const auto bare = TransferVolumes("", "/root");
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_EQ(bare[0].path, "/root");
    EXPECT_EQ(bare[1].path, "/");
}

} // namespace
} // namespace oruk::test
