#include "app/document/recovery_file.h"

#include "app/base/file_layer.h"

WCHAR RecoveryFileName[kPathCapacity + 1] = {};

void DeleteRecoveryFile()
{
    if (RecoveryFileName[0] != 0) DeleteDiskFile(WideView(RecoveryFileName));
    RecoveryFileName[0] = 0;
}
