// What the program takes from its resource libraries, by kind, id and
// library: the list that the language libraries are built against. Each
// module that comes to load a resource adds its row, so that a library
// missing one is found by the inventory's test rather than by a user.
#pragma once

#include <cstdint>
#include <span>

// The library a resource comes from: the interface-language library
// (UiStringLibrary; the report library while a report is written) or the
// language-independent one (SharedResourceLibrary).
enum class ResourceLibrary : uint8_t { Interface, Shared };

enum class ResourceKind : uint8_t {
    String,       // LoadUiString
    Dialog,       // a dialog template
    Menu,
    Accelerators,
    Cursor,
    Icon,
    Bitmap,
    SharedFile,   // a whole file of the resource type RT_QV_SHARED_FILE
};

struct ResourceInventoryEntry {
    ResourceKind kind;
    int32_t id;
    ResourceLibrary library;
};

std::span<const ResourceInventoryEntry> ResourceInventory();
