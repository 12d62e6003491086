// Both profile holders' in-memory fields by name, for the driver and tests.
#pragma once

#include <nlohmann/json.hpp>

nlohmann::json profileDump();
