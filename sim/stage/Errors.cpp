/*
 * Writes one error report per call, as a JSON line on out or as plain text on err, with the json
 * flag alone choosing the stream and the form.
 */
#include "sim/stage/Errors.h"

#include "text/Escape.h"
#include "text/Json.h"

namespace sim::stage {

using text::JsonLine;
using text::Printable;

void Errors::Say(const std::string& message) const {
    if (json) {
        std::fputs(JsonLine().Add("type", "error").Add("message", message).Text().c_str(), out);
        // Flushed at once, so that a script on a pipe sees the error now, not when the buffer
        // fills.
        std::fflush(out);
    } else {
        std::fprintf(err, "%s: %s\n", command.c_str(), Printable(message).c_str());
    }
}

void Errors::SayAt(const std::string& file, int line, const std::string& message) const {
    if (json) {
        std::fputs(JsonLine()
                       .Add("type", "error")
                       .Add("file", file)
                       .Add("line", line)
                       .Add("message", message)
                       .Text()
                       .c_str(),
                   out);
        std::fflush(out);
    } else {
        std::fprintf(err, "%s:%d: %s\n", Printable(file).c_str(), line, Printable(message).c_str());
    }
}

}  // namespace sim::stage
