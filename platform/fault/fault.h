// The fault plan: tests make the next N calls of a named operation fail with a given
// code, or hold the calls of an operation until they are let go (a file system that
// stops answering). Nothing is planned in a normal run, so every check is a cheap map
// look-up.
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

// Holds the calls of `operation` that reach Pass, after `skip` more have gone through,
// until Unhold (or Reset) lets them go.
void Hold(std::string_view operation, int skip = 0);
void Unhold(std::string_view operation);
// Called by the platform where `operation` may be held: returns once it is not.
void Pass(std::string_view operation);
// How many calls are held in Pass for `operation` right now.
int Held(std::string_view operation);

// How often `operation` has been called since the last Reset (planned or not).
int Calls(std::string_view operation);

// Forgets every plan and every call count, and lets every held call go.
void Reset();

}  // namespace platform::fault
