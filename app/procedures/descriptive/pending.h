// Stand-ins of the descriptive statistics modules that are not built yet;
// each goes when its module lands.
#pragma once
