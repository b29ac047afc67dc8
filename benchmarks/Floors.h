// The floor of each event: what any implementation must pay for it. A floor makes the calls the
// event requires (the same functions of the simulated game, through the same image addresses, as
// many and in the same order as the plugin makes them), the existence tests and reads of the
// settings file that a save/load requires, and the one store of a patch, with none of the
// plugin's logic, formatting or logging. Each floor is a sink in the game's layout, so the game
// dispatches to it exactly as it does to the plugin's sinks.
#pragma once

#include <cstdint>

#include "benchmarks/BenchScenario.h"

namespace bench {

// Takes the game's addresses from its image; before the first FloorSink.
void BindFloors(std::uintptr_t imageBase);

// The sink object of the floor of event ending in outcome.
void* FloorSink(Event event, Outcome outcome);

// The time every scenario's gun gets: fNonMeleeGunLowerTime of the settings file and the default.
inline constexpr float kGunTime = 0.5f;

}  // namespace bench
