// Compound files and their property sets come from anywhere: any bytes must
// be read or refused without reading out of bounds, and a tree that was read
// must write and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/storage/compound_format.h"
#include "platform/storage/property_set.h"

namespace {

void CheckSame(const qvplatform::CompoundNode& a, const qvplatform::CompoundNode& b)
{
    if (a.children.size() != b.children.size()) abort();
    for (const auto& child : a.children) {
        const auto other = b.Find(child->name);
        if (!other || other->isStorage != child->isStorage || other->data != child->data) abort();
        if (child->isStorage) CheckSame(*child, *other);
    }
}

void ReadPropertySets(const qvplatform::CompoundNode& storage)
{
    for (const auto& child : storage.children) {
        if (child->isStorage) {
            ReadPropertySets(*child);
        } else if (!child->name.empty() && child->name[0] == 5) {
            qvplatform::PropertySet set;
            const std::string_view bytes(reinterpret_cast<const char*>(child->data.data()), child->data.size());
            if (qvplatform::ParsePropertySet(bytes, set) == S_OK) {
                qvplatform::PropertySet again;
                if (qvplatform::ParsePropertySet(qvplatform::SerializePropertySet(set), again) != S_OK) abort();
                if (again.values.size() != set.values.size()) abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qvplatform::CompoundNode root;
    if (qvplatform::ReadCompoundFile(bytes, root) != S_OK) {
        // The same bytes read as a property set stream on their own.
        qvplatform::PropertySet set;
        qvplatform::ParsePropertySet(bytes, set);
        return 0;
    }
    ReadPropertySets(root);
    qvplatform::CompoundNode again;
    if (qvplatform::ReadCompoundFile(qvplatform::WriteCompoundFile(root), again) != S_OK) abort();
    CheckSame(root, again);
    return 0;
}
