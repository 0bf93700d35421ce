// Records the help requests a test makes instead of sending them to a viewer,
// so a test can assert which request a button or menu item sends. While one
// lives, no help viewer is started.
#pragma once

#include "platform/help/help.h"

#include <string>
#include <vector>

class HelpRequestRecorder {
public:
    struct Request {
        unsigned command;
        unsigned long data;
        std::string helpFile;
        bool operator==(const Request&) const = default;
    };

    HelpRequestRecorder()
    {
        help::setRequestSink([this](unsigned command, unsigned long data, std::string file) {
            requests_.push_back({command, data, std::move(file)});
        });
    }
    ~HelpRequestRecorder() { help::setRequestSink({}); }
    HelpRequestRecorder(const HelpRequestRecorder&) = delete;
    HelpRequestRecorder& operator=(const HelpRequestRecorder&) = delete;

    const std::vector<Request>& requests() const { return requests_; }
    void clear() { requests_.clear(); }

private:
    std::vector<Request> requests_;
};
