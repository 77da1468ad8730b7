// The read ends that the output keeper (cli/output_keeper.h) holds for the
// program's end, shared by its platform parts.
#pragma once

#include <functional>
#include <vector>

#include "cli/output_keeper.h"

namespace brenwick {

// Refuses every later KeepOutput, then calls `AUse` with the read ends kept
// at this moment, in ascending order, while no call can let go of one.
void HandOverKeptOutputs(const std::function<void(const std::vector<TOutputEnd>&)>& AUse);

// Runs `ARead` and then `AClose` on a detached thread of their own. Where no
// thread can be made, `AClose` runs at once instead: a writer left may then
// fail, but the caller never waits for a helper that does not end.
void ReadInBackground(std::function<void()> ARead, std::function<void()> AClose);

}  // namespace brenwick
