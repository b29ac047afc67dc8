// holvane-run's command line run inside the test's process, its output kept, and its JSON lines
// read back. The tool loads the plugin, so a test runs it once.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Output.h"
#include "Session.h"
#include "Tool.h"

namespace test {

struct ToolRun {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs holvane-run with args; its output and error text go through files in folder.
inline ToolRun RunTool(const std::vector<std::string>& args, const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path outPath = folder / "tool-out.txt";
    const fs::path errPath = folder / "tool-err.txt";
    std::FILE* const out = std::fopen(outPath.string().c_str(), "wb");
    std::FILE* const err = std::fopen(errPath.string().c_str(), "wb");
    ToolRun run;
    run.status = runner::RunTool(args, out, err);
    std::fclose(out);
    std::fclose(err);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

// One value of a JSON line: a string, a number, true/false, null, or an array.
struct JsonValue {
    enum Kind { kNull, kBool, kNumber, kString, kArray } kind = kNull;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
};
using JsonObject = std::map<std::string, JsonValue>;

// A strict reader for the flat objects holvane-run writes; a fault fails the test.
class JsonReader {
  public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    bool Object(JsonObject* object) {
        if (!Take('{')) {
            return false;
        }
        if (Take('}')) {
            return true;
        }
        do {
            JsonValue key;
            if (!String(&key) || !Take(':') || !Value(&(*object)[key.text])) {
                return false;
            }
        } while (Take(','));
        return Take('}') && at_ == text_.size();
    }

  private:
    bool Take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Word(const char* word) {
        const std::string w(word);
        if (text_.compare(at_, w.size(), w) != 0) {
            return false;
        }
        at_ += w.size();
        return true;
    }
    bool String(JsonValue* value) {
        value->kind = JsonValue::kString;
        if (!Take('"')) {
            return false;
        }
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c == '\\') {
                if (at_ >= text_.size()) {
                    return false;
                }
                const char e = text_[at_++];
                const std::string simple = "\"\\/bfnrt";
                const std::string meaning = "\"\\/\b\f\n\r\t";
                if (e == 'u') {
                    if (at_ + 4 > text_.size()) {
                        return false;
                    }
                    const unsigned code = std::stoul(text_.substr(at_, 4), nullptr, 16);
                    at_ += 4;
                    if (code > 0xFF) {
                        return false;  // holvane-run escapes single bytes only
                    }
                    c = static_cast<char>(code);
                } else if (simple.find(e) != std::string::npos) {
                    c = meaning[simple.find(e)];
                } else {
                    return false;
                }
            }
            value->text += c;
        }
        return Take('"');
    }
    bool Value(JsonValue* value) {
        if (at_ >= text_.size()) {
            return false;
        }
        const char c = text_[at_];
        if (c == '"') {
            return String(value);
        }
        if (c == '[') {
            ++at_;
            value->kind = JsonValue::kArray;
            if (Take(']')) {
                return true;
            }
            do {
                value->items.emplace_back();
                if (!Value(&value->items.back())) {
                    return false;
                }
            } while (Take(','));
            return Take(']');
        }
        for (const bool boolean : {true, false}) {
            if (Word(boolean ? "true" : "false")) {
                value->kind = JsonValue::kBool;
                value->boolean = boolean;
                return true;
            }
        }
        if (Word("null")) {
            value->kind = JsonValue::kNull;
            return true;
        }
        const std::size_t start = at_;
        while (at_ < text_.size() &&
               std::string("+-.0123456789eE").find(text_[at_]) != std::string::npos) {
            ++at_;
        }
        if (at_ == start) {
            return false;
        }
        value->kind = JsonValue::kNumber;
        value->number = std::stod(text_.substr(start, at_ - start));
        return true;
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

// Every line of text as a JSON object; a line that is not one fails the test.
inline std::vector<JsonObject> JsonLines(const std::string& text) {
    std::vector<JsonObject> objects;
    for (const std::string& line : runner::SplitLines(text)) {
        JsonObject object;
        EXPECT_TRUE(JsonReader(line).Object(&object)) << "not a JSON object: " << line;
        objects.push_back(std::move(object));
    }
    return objects;
}

}  // namespace test
