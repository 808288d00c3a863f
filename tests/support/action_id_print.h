#pragma once

#include <cstdint>
#include <ostream>

#include "automation/action_id.h"

// Failure messages name an action by its number.
inline std::ostream& operator<<(std::ostream& out, ActionId id) {
    return out << "action " << static_cast<std::uint32_t>(id);
}
