// The fault plan: tests make the next N calls of a named operation fail with a given
// code. Nothing is planned in a normal run, so every check is a cheap map look-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::fault {

// Plans `count` failures of `operation`, each reported as `code`. A later plan for the
// same operation replaces the earlier one.
void Plan(std::string_view operation, std::int32_t code, int count = 1);

// Plans failures of `operation` that start after `skip` successful calls.
void PlanAfter(std::string_view operation, int skip, std::int32_t code, int count = 1);

// Called by the platform at the start of `operation`: the code to fail with, if planned.
std::optional<std::int32_t> Take(std::string_view operation);

// How often `operation` has been called since the last Reset (planned or not).
int Calls(std::string_view operation);

// Forgets every plan and every call count.
void Reset();

}  // namespace platform::fault
