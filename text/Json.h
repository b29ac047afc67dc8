// JSON lines for scripts: one object a line, built member by member.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

//   JsonLine line; line.Add("step", 3).Add("text", "load"); std::fputs(line.Text().c_str(), out);
class JsonLine {
  public:
    JsonLine& Add(std::string_view key, std::string_view value);
    JsonLine& Add(std::string_view key, const char* value) {
        return Add(key, std::string_view(value));
    }
    JsonLine& Add(std::string_view key, const std::string& value) {
        return Add(key, std::string_view(value));
    }
    JsonLine& Add(std::string_view key, bool value);
    JsonLine& Add(std::string_view key, int value);
    // A float that is no number (NaN, infinity) has no JSON form: null.
    JsonLine& Add(std::string_view key, float value);
    JsonLine& Add(std::string_view key, const std::vector<std::string>& values);
    JsonLine& AddNull(std::string_view key);
    // The object with a line end.
    std::string Text() const;

  private:
    JsonLine& Member(std::string_view key, const std::string& json);
    std::string members_;
};

// A JSON string literal. Bytes that are not UTF-8 become \u00XX, so the line stays valid JSON;
// the characters Printable escapes (IsHidden) are escaped as \uXXXX.
std::string JsonString(std::string_view text);

}  // namespace text
