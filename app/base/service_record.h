// The one shape of every seam: a record of entry points that a module low
// in the program reads and a module above it lends. The records are filled
// from one place, the program's wiring at start-up (ConnectProgram in
// app/shell/program_wiring.h); a module's own initialiser never fills one.
//
// While a record is empty the reader answers with its stand-in entries,
// which say what holds until the lender is built (written beside each
// record). IsFilled tells whether the last Set lent at least one entry, so
// a test can list the records the running program leaves empty.
//
// A reader keeps the record private to its .cpp, constinit, and may name
// its entries through a constinit reference,
// `constinit const T& gServices = gServicesRecord.Get();`, bound before any
// code runs and always showing the entries the last Set left.
#pragma once

#include <cstring>
#include <type_traits>

template <typename T>
class ServiceRecord {
    // Entry points only: a record without padding compares byte by byte,
    // and a value-initialised one has every entry null.
    static_assert(std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>,
                  "a service record holds entry points only");

public:
    // Puts the stand-in back into every entry the lender left null.
    using Completion = void (*)(T& record);

    constexpr ServiceRecord() = default;
    constexpr explicit ServiceRecord(const T& whileEmpty, Completion complete = nullptr)
        : record_(whileEmpty), complete_(complete)
    {
    }

    // After a record with no entry at all the record counts as empty again.
    void Set(const T& record)
    {
        const T none{};
        filled_ = std::memcmp(&record, &none, sizeof(T)) != 0;
        record_ = record;
        if (complete_ != nullptr) complete_(record_);
    }
    constexpr const T& Get() const { return record_; }
    bool IsFilled() const { return filled_; }

private:
    T record_{};
    Completion complete_ = nullptr;
    bool filled_ = false;
};
