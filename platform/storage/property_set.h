// The property-set stream format (one section): property ids with typed
// values, a code page, a format id and a class id.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/core/text.h"
#include "platform/storage.h"

namespace qvplatform {

struct PropertyValue {
    VARTYPE vt = VT_EMPTY;
    int64_t integer = 0;     // VT_I2, VT_I4, VT_UI*, VT_I8, VT_BOOL, VT_FILETIME (as its 64 bits)
    double real = 0;         // VT_R4, VT_R8
    WString text;            // VT_LPSTR (decoded from the set's code page), VT_LPWSTR
    std::string bytes;       // VT_BLOB
    CLSID clsid{};           // VT_CLSID
};

struct PropertySet {
    FMTID fmtid{};
    CLSID clsid{};
    DWORD osVersion = 0x00020006;
    int codePage = 1200;
    std::map<PROPID, PropertyValue> values; // without the code page itself
};

// S_OK, or STG_E_DOCFILECORRUPT for bytes that are not a sound set.
// Properties of types this layer does not keep are left out.
HRESULT ParsePropertySet(std::string_view bytes, PropertySet& set);
std::string SerializePropertySet(const PropertySet& set);

// The stream name of a property set: "\005SummaryInformation" and
// "\005DocumentSummaryInformation"; empty for other format ids.
WString PropertySetStreamName(REFFMTID fmtid);

} // namespace qvplatform
