/*
 * Builds the list of benchmark scenarios and gives each a three-part name. AllScenarios crosses
 * the event and outcome tables for every subject and adds the single-log-line case by hand; NameOf
 * joins the texts of the three name functions with slashes.
 */
#include "benchmarks/BenchScenario.h"

namespace bench {

namespace {

constexpr Event kEvents[] = {Event::kViewSwitch, Event::kWeaponStateChange,
                             Event::kSaveLoadWithoutFile, Event::kSaveLoadWithFile};
// kOneLogLine is left out because it is paired with one event only, in AllScenarios; listed here,
// it would be crossed with all four.
constexpr Outcome kOutcomes[] = {Outcome::kPatched, Outcome::kAlreadyEqual, Outcome::kEarlyExit};

const char* EventName(Event event) {
    switch (event) {
        case Event::kViewSwitch:
            return "view-switch";
        case Event::kWeaponStateChange:
            return "weapon-state";
        case Event::kSaveLoadWithoutFile:
            return "save-load-no-file";
        case Event::kSaveLoadWithFile:
            return "save-load-file";
    }
    // Reached only by a value that is none of the enumerators. Without a default label, compilers
    // can warn when a new enumerator has no case.
    return "unknown";
}

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::kPatched:
            return "patched";
        case Outcome::kAlreadyEqual:
            return "already-equal";
        case Outcome::kEarlyExit:
            return "early-exit";
        case Outcome::kOneLogLine:
            return "one-error-line";
    }
    return "unknown";
}

const char* SubjectName(Subject subject) {
    switch (subject) {
        case Subject::kLoggingOff:
            return "logging-off";
        case Subject::kLoggingOn:
            return "logging-on";
        case Subject::kFloor:
            return "floor";
    }
    return "unknown";
}

}  // namespace

std::string NameOf(const Scenario& scenario) {
    // The one-line event measures a Log call.
    const char* const event =
        scenario.outcome == Outcome::kOneLogLine ? "log-call" : EventName(scenario.event);
    // The first operand has to be a std::string, since two C strings cannot be added.
    return std::string(event) + "/" + OutcomeName(scenario.outcome) + "/" +
           SubjectName(scenario.subject);
}

std::vector<Scenario> AllScenarios() {
    std::vector<Scenario> scenarios;
    // Each subject gets 4 events times 3 outcomes plus the log-call case, 13 scenarios, so the
    // list holds 39. The order of the subjects here puts the floors last.
    for (const Subject subject : {Subject::kLoggingOff, Subject::kLoggingOn, Subject::kFloor}) {
        for (const Event event : kEvents) {
            for (const Outcome outcome : kOutcomes) {
                scenarios.push_back({event, outcome, subject});
            }
        }
        scenarios.push_back({Event::kWeaponStateChange, Outcome::kOneLogLine, subject});
    }
    return scenarios;
}

}  // namespace bench
