// holvane-run's command line run inside the test's process, its output kept, and its JSON lines
// read back. The tool loads the plugin, so a test runs it once.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runner/Tool.h"
#include "tests/support/Session.h"
#include "text/Lines.h"
#include "text/Utf8.h"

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

// A strict reader for the flat objects holvane-run writes; a fault fails the test. Its UTF-8 is
// the one decoder's (text/Utf8.h), whose own rows (text_test) hold it to the standard's table.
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
            if (static_cast<unsigned char>(c) >= 0x80) {
                // JSON text is UTF-8: a byte that is not part of a sequence is a fault.
                const std::size_t length = text::Utf8Length(text_, at_ - 1);
                if (length == 0) {
                    return false;
                }
                value->text.append(text_, at_ - 1, length);
                at_ += length - 1;
                continue;
            }
            if (c == '\\') {
                if (at_ >= text_.size()) {
                    return false;
                }
                const char e = text_[at_++];
                const std::string simple = "\"\\/bfnrt";
                const std::string meaning = "\"\\/\b\f\n\r\t";
                if (e == 'u') {
                    // A character, as any JSON reader takes it: \u00E9 is é, two bytes of UTF-8,
                    // never the single byte 0xE9.
                    char32_t code = 0;
                    if (!Hex4(&code)) {
                        return false;
                    }
                    if (code >= 0xD800 && code < 0xDC00) {
                        char32_t low = 0;
                        if (!Take('\\') || !Take('u') || !Hex4(&low) || low < 0xDC00 ||
                            low >= 0xE000) {
                            return false;
                        }
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code < 0xE000) {
                        return false;
                    }
                    text::AppendUtf8(value->text, code);
                    continue;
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
    bool Hex4(char32_t* code) {
        if (at_ + 4 > text_.size()) {
            return false;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            const char h = text_[at_++];
            const int digit = h >= '0' && h <= '9'   ? h - '0'
                              : h >= 'a' && h <= 'f' ? h - 'a' + 10
                              : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                return false;
            }
            *code = *code << 4 | static_cast<char32_t>(digit);
        }
        return true;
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
    for (const std::string& line : text::SplitLines(text)) {
        JsonObject object;
        EXPECT_TRUE(JsonReader(line).Object(&object)) << "not a JSON object: " << line;
        objects.push_back(std::move(object));
    }
    return objects;
}

}  // namespace test
