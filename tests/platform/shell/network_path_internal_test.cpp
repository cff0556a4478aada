/*
 * Checks how a path is judged to be on a network or a local disk. The first two tests feed fixed
 * text to the helpers: one finds the file system type of the mount holding a path, the other sorts
 * such types into network and local. The last test calls the public function, whose answer for
 * ordinary paths depends on the running machine.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/network_path.h"
#include "platform/shell/network_path.h"

namespace {

// A mount table of the /proc/self/mountinfo form.
const char kMounts[] =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 0:40 / /home/shared rw,relatime shared:5 - nfs4 server:/export rw,vers=4.2\n"
    "31 22 0:41 / /mnt/office rw - cifs //office/files rw\n"
    "32 22 0:42 / /mnt/remote rw - fuse.sshfs user@host:/data rw\n"
    "33 31 0:43 / /mnt/office/local rw - tmpfs tmpfs rw\n"
    "34 22 0:44 / /mnt/with\\040blank rw - smb3 //x/y rw\n"
    "35 22 0:45 / /media/usb rw shared:9 master:2 - vfat /dev/sdb1 rw\n";

TEST(NetworkPath, MountTypeOfThePathsMount)
{
    // The deepest mount wins: /mnt/office/local/a gives tmpfs although /mnt/office is cifs. A
    // match must end at a path separator, so /home/sharedother/x falls back to the root's ext4.
    // The table's \040 is an octal escape for a blank.
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"/home/user/a.txt", "ext4"},
        {"/home/shared", "nfs4"},
        {"/home/shared/x/y.qv1", "nfs4"},
        {"/home/sharedother/x", "ext4"},
        {"/mnt/office/report.xls", "cifs"},
        {"/mnt/office/local/a", "tmpfs"},
        {"/mnt/remote/d", "fuse.sshfs"},
        {"/mnt/with blank/f", "smb3"},
        {"/media/usb/f", "vfat"},
    };
    for (const auto& c : cases) EXPECT_EQ(qvplatform::MountTypeOf(kMounts, c.path), c.type) << c.path;
    // Malformed and blank lines are passed over, and no match gives an empty type.
    EXPECT_EQ(qvplatform::MountTypeOf("garbage line\n\n1 2 3\n", "/x"), "");
}

TEST(NetworkPath, NetworkTypes)
{
    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "9p"}) {
        EXPECT_TRUE(qvplatform::IsNetworkFileSystemType(type)) << type;
    }
    // Plain fuse counts as local, unlike fuse.sshfs, and so does the empty type of an unmatched
    // path.
    for (const char* type : {"ext4", "tmpfs", "vfat", "fuse", "overlay", "btrfs", ""}) {
        EXPECT_FALSE(qvplatform::IsNetworkFileSystemType(type)) << type;
    }
}

TEST(NetworkPath, SharesAndLocalFolders)
{
    EXPECT_TRUE(PathIsNetworkPathW(u"\\\\server\\share\\file.qv1"));
    EXPECT_TRUE(PathIsNetworkPathW(u"//server/share"));
    EXPECT_FALSE(PathIsNetworkPathW(u""));
    EXPECT_FALSE(PathIsNetworkPathW(nullptr));
    // The test's own configuration folder lies on a local disk here; a name
    // that does not exist is judged by its folder.
    EXPECT_FALSE(PathIsNetworkPathW(u"/proc/self/not-there/x.txt"));
}

} // namespace
