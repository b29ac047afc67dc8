// Numbers as a person reads them.
#pragma once

#include <string>

namespace text {

// Six decimals, as the plugin's log shows a float: 0.500000.
std::string Seconds(float value);
// The shortest text that reads back as the same float: 0.5, 2, 1.25.
std::string Shortest(float value);

}  // namespace text
