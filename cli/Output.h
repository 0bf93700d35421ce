// How a command prints what it found: each path as the DOS path or, with
// --host-paths, as the host path it stands for; lines, or with --json one
// JSON document on standard output and nothing else there. What is said on
// the way (warnings, a failure) goes to standard error, and into the
// document too.
#pragma once

#include "cli/Json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

class OptionTable;

struct OutputOptions {
    bool hostPaths = false, json = false;
    // --host-paths and --json.
    void declare(OptionTable& table);
    // `dosPath` as it is printed.
    std::string shown(const std::string& dosPath) const;
};

// {"path": DOS path, "host": host path (null where no drive maps it)}.
json::Object PathJson(const std::string& dosPath);
// The same with "size", the bytes of the file (null where there is none).
json::Object EntryJson(const std::string& dosPath);
json::Array EntriesJson(const std::vector<std::string>& dosPaths);
// EntriesJson of a list and its bytes as TotalSizeByName counts them, from
// one look at each entry.
struct ListedJson {
    json::Array entries;
    std::int64_t bytes = 0;
};
ListedJson ListJson(const std::vector<std::string>& dosPaths);

// The document of one command run with --json: {"command", "source" as
// typed, the command's own fields, "warnings", "outcome", "message" for a
// failure, "exit"}. Made by the command line for each command; open once
// the command takes --json from its arguments (bad usage gives none).
class Document {
public:
    Document() = default;
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Opens it (the one whose warnings warn() records).
    void open(const std::string& command, const std::string& source);
    bool isOpen() const { return open_; }
    // A field of the command's own, as JSON text.
    void add(const std::string& key, const std::string& value) { fields_.add(key, value); }
    // The outcome in words, instead of the one the exit status gives.
    void setOutcome(std::string outcome) { outcome_ = std::move(outcome); }
    // What failed, said once.
    void setMessage(std::string message);
    // Prints the document, once.
    void print(int status);

private:
    friend void warn(const std::string& text);
    friend void record(const std::string& text);
    bool open_ = false, printed_ = false;
    json::Object fields_;
    std::vector<std::string> warnings_;
    std::string outcome_, message_;
};

// Says `text` on standard error, and records it in the open document.
void warn(const std::string& text);
// Records it in the open document only (a quiet run says it nowhere else).
void record(const std::string& text);
// A failure: said on standard error after "pelbury: ", the document's message.
void sayFailed(const std::string& text);

} // namespace cli
