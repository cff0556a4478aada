// This instance's recovery copy of the open document: the file the
// recovery save writes and a restart loads.
#pragma once

#include "app/base/bounded_strings.h"

// Empty when there is none.
extern WCHAR RecoveryFileName[kPathCapacity + 1];
// Deletes the file named as this instance's recovery copy (when there is
// one) and forgets the name.
void DeleteRecoveryFile();
