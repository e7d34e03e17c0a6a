#pragma once

#include "platform/RegistryStore.h"

#include <utility>

namespace korvane {

// A stored setting read through the settings class; a value of the wrong
// type (text where a number belongs) reads as the fallback, silently: a
// damaged store must not keep the program from starting.
template <class T, class TRead> T ReadSetting(TRead &&read, T fallback)
{
    try {
        return std::forward<TRead>(read)();
    } catch (const ERegistryException &) {
        return fallback;
    }
}

} // namespace korvane
