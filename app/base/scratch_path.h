// Names of files private to one user in a work folder that several users of
// a network installation may share: the work folder, the user part and a
// suffix (".blc" for the per-user scratch file).
#pragma once

#include "app/base/bounded_strings.h"

// True when the program runs as a network (multi-user) installation.
extern bool NetworkInstallation;

// Sets NetworkInstallation at start-up: the program folder lies on a network
// file system.
void DetectNetworkInstallation();
// The user name of the network connection (WNetGetUserW with the
// destination's capacity); the empty text when the call fails, also when
// the name does not fit.
void GetNetworkUserName(WideSpan destination);
// Replaces each of . / \ | < > ? " * : by an underscore.
void MakeFileNameSafe(WideSpan text);
// The work folder, the user part (on a network installation the network
// user name made file-name safe; otherwise, or without a name, interface
// string 1), then the suffix; at most 260 characters.
void MakeUserScratchPath(WideView suffix, WideSpan destination);
