// CONVERT( of the formula language: a number from one unit of measurement
// to another, both given by name, among 151 units in 12 categories, with
// the metric prefixes on the units that take them.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

constexpr uint32_t kUnitNameCapacity = 10;

enum UnitCategory : int32_t {
    kUnitTemperature = 1,
    kUnitMass = 2,
    kUnitDistance = 3,
    kUnitTime = 4,
    kUnitPressureForce = 5,
    kUnitEnergy = 6,
    kUnitPower = 7,
    kUnitMagnetism = 8,
    kUnitVolume = 9,
    kUnitArea = 10,
    kUnitSpeed = 11,
    kUnitInformation = 12,
};

struct UnitEntry {
    int32_t Category;
    WCHAR Name[kUnitNameCapacity];
    // How many of this unit make one base unit of the category (for the
    // temperatures: degrees of this scale per degree Celsius).
    double Factor;
    bool Prefixable;
};

constexpr uint32_t kUnitCount = 151;
constexpr uint32_t kUnitPrefixCount = 21;

// The converted value; ok false and 0 for names that are no units, units of
// different categories, a prefix on a unit that takes none, or tables that
// could not be built.
double ConvertUnit(double value, WideView fromName, WideView toName, bool& ok);
// The entry of a unit name; for a prefixed name the base unit's entry with
// its factor divided by the prefix factor (squared for areas ending in 2,
// cubed for volumes ending in 3).
bool FindUnit(WideView name, UnitEntry& entry);
// Builds the unit and prefix tables on first use; false when memory runs
// out, and nothing stays allocated then.
bool BuildUnitTables();
// The module's start-up step: both tables not yet built (tables built
// before are given back).
void InitUnitTables();
