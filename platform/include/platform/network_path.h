// Whether a path lies on a network share.
#pragma once

#include "platform/types.h"

QV_EXTERN_C_BEGIN

// TRUE for a path of the form \\server\share (either separator) and for a
// path on a mounted network file system (NFS, SMB/CIFS, sshfs and other
// network FUSE mounts, 9P, AFS, Ceph, GlusterFS). A path that does not exist
// yet is judged by its nearest existing folder.
QVPLATFORM_API BOOL WINAPI PathIsNetworkPathW(LPCWSTR path);

QV_EXTERN_C_END
