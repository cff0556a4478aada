/*
 * Carries an element count alone; a default-initialised local leaves Count indeterminate.
 */
#pragma once
struct RealArray { int Count; };
